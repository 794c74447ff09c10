// Lays out a demo machine inside the current Wine prefix (AutoCAD 2008, 2010
// and 2021 registered, their folders, and SetUp.exe beside a payload), then
// starts SetUp.exe:
//   demo.exe                      waits until the user closes the program
//   demo.exe --screenshot FILE    saves a picture of the dialog, once every
//                                 control of it shows, and closes it
// The dialog is found by its UTF-16 title and the file named in UTF-16, so
// the demo works in any locale.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/machine_layout.h"
#include "tests/e2e/setup_process.h"
#include "tests/support/wide_text.h"

namespace {

// The longest the dialog may take to paint every control.
constexpr DWORD kPaintTimeoutMs = 30000;

// The dialog as the screen shows it: its window rectangle, frame included,
// top-down, one 0x00RRGGBB value a pixel.
struct Picture {
  RECT window = {};
  int width = 0;
  int height = 0;
  std::vector<DWORD> pixels;

  DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool operator==(const Picture& other) const {
    return EqualRect(&window, &other.window) && pixels == other.pixels;
  }
};

Picture Capture(HWND dialog) {
  Picture picture;
  GetWindowRect(dialog, &picture.window);
  picture.width = picture.window.right - picture.window.left;
  picture.height = picture.window.bottom - picture.window.top;
  if (picture.width <= 0 || picture.height <= 0) return picture;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap != nullptr) {
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, picture.width, picture.height, screen, picture.window.left, picture.window.top,
           SRCCOPY);
    GdiFlush();
    const auto* first = static_cast<const DWORD*>(bits);
    picture.pixels.assign(first, first + static_cast<size_t>(picture.width) * picture.height);
    for (DWORD& p : picture.pixels) p &= 0x00FFFFFF;
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return picture;
}

// `rect` (screen coordinates) in the picture's, cut to `within`.
RECT InPicture(const Picture& picture, RECT rect, const RECT& within) {
  OffsetRect(&rect, -picture.window.left, -picture.window.top);
  RECT cut = {};
  IntersectRect(&cut, &rect, &within);
  return cut;
}

// A window's text in UTF-8, for the terminal that reads what the demo says.
std::string Utf8TextOf(HWND window) {
  wchar_t text[256] = {};
  SendMessageTimeoutW(window, WM_GETTEXT, sizeof text / sizeof text[0], reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 5000, nullptr);
  char utf8[1024] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
  return utf8;
}

// The visible controls that show nothing yet: their rectangle in the picture
// holds only the colour of the dialog's background, the colour most of the
// client area has (black, too, before the dialog erased it). Each is named
// by id and text; empty when every control has painted.
std::string UnpaintedControls(HWND dialog, const Picture& picture) {
  if (picture.pixels.empty()) return "  (no picture)\n";
  RECT client = {};
  GetClientRect(dialog, &client);
  MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&client), 2);
  const RECT all = {0, 0, picture.width, picture.height};
  client = InPicture(picture, client, all);

  std::unordered_map<DWORD, int> counts;
  for (int y = client.top; y < client.bottom; ++y) {
    for (int x = client.left; x < client.right; ++x) ++counts[picture.At(x, y)];
  }
  if (counts.empty()) return "  (no client area)\n";
  const DWORD background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                             return a.second < b.second;
                           })->first;

  std::string unpainted;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT rect = {};
    GetWindowRect(child, &rect);
    rect = InPicture(picture, rect, client);
    bool painted = false;
    for (int y = rect.top; y < rect.bottom && !painted; ++y) {
      for (int x = rect.left; x < rect.right && !painted; ++x) painted = picture.At(x, y) != background;
    }
    if (!painted) {
      unpainted += "  control " + std::to_string(GetDlgCtrlID(child)) + " \"" + Utf8TextOf(child) + "\"\n";
    }
  }
  return unpainted;
}

// Captures the dialog until every visible control has painted and two
// captures in a row are the same, or `timeout_ms` has passed; false then,
// with the controls still blank in `*unpainted`.
bool CaptureWhenPainted(HWND dialog, DWORD timeout_ms, Picture* picture, std::string* unpainted) {
  const DWORD start = GetTickCount();
  Picture before;
  for (;;) {
    *picture = Capture(dialog);
    *unpainted = UnpaintedControls(dialog, *picture);
    if (unpainted->empty() && *picture == before) return true;
    if (GetTickCount() - start >= timeout_ms || !IsWindow(dialog)) return false;
    before = *picture;
    Sleep(100);  // the pace of the captures; what ends the wait is the picture
  }
}

// A bottom-up 24-bit BMP, as every viewer reads it.
bool SaveBmp(const Picture& picture, const std::wstring& path) {
  const int width = picture.width;
  const int height = picture.height;
  const int row = (width * 3 + 3) & ~3;
  std::string file(54 + static_cast<size_t>(row) * height, '\0');
  BITMAPFILEHEADER header = {};
  header.bfType = 0x4D42;
  header.bfSize = static_cast<DWORD>(file.size());
  header.bfOffBits = 54;
  BITMAPINFOHEADER dib = {};
  dib.biSize = sizeof dib;
  dib.biWidth = width;
  dib.biHeight = height;
  dib.biPlanes = 1;
  dib.biBitCount = 24;
  std::memcpy(&file[0], &header, 14);
  std::memcpy(&file[14], &dib, 40);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const DWORD p = picture.At(x, y);
      char* q = &file[54 + static_cast<size_t>(height - 1 - y) * row + x * 3];
      q[0] = static_cast<char>(p & 0xFF);          // blue
      q[1] = static_cast<char>((p >> 8) & 0xFF);   // green
      q[2] = static_cast<char>((p >> 16) & 0xFF);  // red
    }
  }
  const HANDLE out =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(out, file.data(), static_cast<DWORD>(file.size()), &written, nullptr) &&
                  written == file.size();
  CloseHandle(out);
  return ok;
}

// SetUp.exe started from its package folder for the user, who closes it.
int RunForTheUser(const quorin::Text& setup_exe) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::wstring command = L"\"" + quorin::testing::Wide(setup_exe) + L"\"";
  const std::wstring folder = quorin::testing::Wide(setup_exe.Left(setup_exe.ReverseFindChar('\\')));
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &process)) {
    std::fprintf(stderr, "demo: cannot start SetUp.exe: error %lu\n", GetLastError());
    return 1;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const std::wstring screenshot =
      argv != nullptr && argc == 3 && std::wstring(argv[1]) == L"--screenshot" ? argv[2] : L"";

  quorin::e2e::Layout layout;
  // The payload brings Uninstall.exe: the demo machine can uninstall too.
  if (!layout.Prepare("two_releases", quorin::e2e::PayloadKind::kWithUninstaller)) {
    std::fprintf(stderr, "demo: cannot lay out the demo machine\n");
    return 1;
  }
  std::printf("demo: %s beside its Data folder; AutoCAD 2008, 2010 and 2021 are registered\n",
              layout.SetupExe().c_str());
  std::fflush(stdout);
  if (screenshot.empty()) return RunForTheUser(layout.SetupExe());

  // Bounded throughout: a dialog that does not come, does not paint or does
  // not close fails with what the program showed, and the program is ended.
  quorin::e2e::SetupProcess setup(layout.SetupExe());
  const HWND dialog = setup.WaitForWindow(quorin::e2e::kDialogTitle);
  if (dialog == nullptr) return 1;
  Picture picture;
  std::string unpainted;
  if (!CaptureWhenPainted(dialog, kPaintTimeoutMs, &picture, &unpainted)) {
    ADD_FAILURE() << "the dialog did not finish painting within " << kPaintTimeoutMs / 1000 << " s; blank:\n"
                  << unpainted;
  } else if (!SaveBmp(picture, screenshot)) {
    ADD_FAILURE() << "cannot write the screenshot: error " << GetLastError();
  }
  PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  setup.WaitForExit();
  return ::testing::Test::HasFailure() ? 1 : 0;
}
