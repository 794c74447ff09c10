// Time from launch to the dialog shown, for SetUp.exe and for a program that
// only shows an empty dialog, under the same Wine, alternating runs.
//   startup_bench.exe SETUP.exe EMPTY.exe [RUNS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Milliseconds until a visible dialog of the started program shows; -1 if
// none shows within 30 s. The program is closed afterwards.
double TimeToDialog(const std::string& exe) {
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::string command = "\"" + exe + "\"";
  QueryPerformanceCounter(&start);
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return -1;
  }
  struct Search {
    DWORD pid;
    HWND found;
  } search{process.dwProcessId, nullptr};
  double elapsed = -1;
  for (;;) {
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          DWORD pid = 0;
          GetWindowThreadProcessId(window, &pid);
          char name[16] = {};
          GetClassNameA(window, name, sizeof name);
          if (pid == s->pid && IsWindowVisible(window) && std::string(name) == "#32770") {
            s->found = window;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    QueryPerformanceCounter(&now);
    const double ms = 1000.0 * (now.QuadPart - start.QuadPart) / frequency.QuadPart;
    if (search.found) {
      elapsed = ms;
      break;
    }
    if (ms > 30000 || WaitForSingleObject(process.hProcess, 2) == WAIT_OBJECT_0) break;
  }
  if (search.found) PostMessageA(search.found, WM_COMMAND, IDCANCEL, 0);
  if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return elapsed;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_bench SETUP.exe EMPTY.exe [RUNS]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::atoi(argv[3]) : 7;
  TimeToDialog(argv[2]);  // warm-up: Wine loads its DLLs once
  std::vector<double> setup, empty;
  for (int i = 0; i < runs; ++i) {
    setup.push_back(TimeToDialog(argv[1]));
    empty.push_back(TimeToDialog(argv[2]));
  }
  const double s = Median(setup), e = Median(empty);
  std::printf("start-up benchmark under Wine, median of %d runs each\n", runs);
  std::printf("  SetUp.exe: launch to dialog shown %.1f ms\n", s);
  std::printf("  empty dialog program: %.1f ms\n", e);
  std::printf("  ratio: %.2f\n", e > 0 ? s / e : 0.0);
  return s > 0 && e > 0 ? 0 : 1;
}
