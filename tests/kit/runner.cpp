// quorin-tests.exe: runs the Windows test programs of the kit it lies in,
// one after another, as kit.txt lists them, and merges their results into
// results\quorin-tests.xml. Its last line is "N passed, N failed, N skipped";
// it exits with 0 only when no test failed and every program wrote its
// results.
//
// On Windows it refuses to start unelevated (the tests change the machine's
// registry, as the programs they test do) and on a machine that holds a key
// or folder the tests delete (AutoCAD's keys among them). After each program
// it removes what the tests may have left, also when one failed or crashed.
// Under Wine (no UAC, a throwaway prefix) neither refusal applies.
//
// The build tree runs some programs a second time under Wine's en_US.UTF-8
// locale, whose ANSI code page is 1252: a process cannot change the
// system's code page, so here each program runs once, in the system's own,
// which the output names.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/module_path.h"
#include "tests/kit/machine.h"
#include "tests/kit/manifest.h"
#include "tests/kit/results.h"
#include "tests/support/wine_side.h"

namespace quorin::kit {
namespace {

// A hung program is stopped after an hour, with every process it started.
constexpr DWORD kRunLimitMs = 60 * 60 * 1000;
// The exit code of a refusal: the kit did not run.
constexpr int kRefused = 2;

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &text[0], size, nullptr,
                      nullptr);
  return text;
}

std::wstring FromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
  return wide;
}

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::wstring Backslashed(std::wstring path) {
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

bool ReadWhole(const std::wstring& path, std::string* bytes) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes->clear();
  char buffer[65536];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr) != FALSE) && read > 0) {
    bytes->append(buffer, read);
  }
  CloseHandle(file);
  return ok;
}

bool WriteWhole(const std::wstring& path, const std::string& bytes) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  return CloseHandle(file) && ok;
}

// `argument` quoted as CommandLineToArgvW and the C runtime read it back.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// The runner's own arguments, passed on to every program (a
// --gtest_filter=..., say).
std::vector<std::wstring> OwnArguments() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> own;
  for (int i = 1; arguments != nullptr && i < count; ++i) own.push_back(arguments[i]);
  if (arguments != nullptr) LocalFree(arguments);
  return own;
}

// Runs `command_line` in `folder` with the runner's standard handles, in a
// job that ends every process it starts; its exit code (STATUS_TIMEOUT when
// it ran out of time, with a line saying so); false when it did not start.
bool RunProgram(const std::wstring& program, std::wstring command_line, const std::wstring& folder,
                DWORD* exit_code) {
  for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), &command_line[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                      folder.c_str(), &startup, &process)) {
    return false;
  }
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job != nullptr) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    AssignProcessToJobObject(job, process.hProcess);
  }
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  const bool finished = WaitForSingleObject(process.hProcess, kRunLimitMs) == WAIT_OBJECT_0;
  if (!finished) {
    Say("quorin-tests: stopped after an hour");
    if (job != nullptr) TerminateJobObject(job, STATUS_TIMEOUT);
    TerminateProcess(process.hProcess, STATUS_TIMEOUT);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  GetExitCodeProcess(process.hProcess, exit_code);
  CloseHandle(process.hProcess);
  // Whatever it left running (a SetUp.exe it drove) goes with the job, so
  // that the files it holds can be removed.
  if (job != nullptr) {
    TerminateJobObject(job, 1);
    CloseHandle(job);
  }
  return true;
}

// Removes what the tests may have left; false, with a line for each, when
// something stays.
bool RemoveLeftovers() {
  Leftovers all = GuardedLeftovers();
  const Leftovers scratch = ScratchLeftovers();
  all.folders.insert(all.folders.end(), scratch.folders.begin(), scratch.folders.end());
  const std::vector<std::wstring> stayed = Remove(all);
  for (const std::wstring& left : stayed) Say("quorin-tests: could not remove " + Utf8(left));
  return stayed.empty();
}

std::string WineVersion() {
  using Version = const char*(__cdecl*)();
  const auto version = reinterpret_cast<Version>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
  return version != nullptr ? version() : "";
}

int Main() {
  const bool under_wine = wine::IsRunning();
  Say("quorin-tests: ANSI code page " + std::to_string(GetACP()) + ", " +
      (under_wine ? "under Wine " + WineVersion() : std::string("on Windows")) +
      "; each program runs once, in the system's locale as it is");

  if (!under_wine && !IsElevated()) {
    Say("quorin-tests: refused: not elevated. The tests change the machine's registry and folders as "
        "SetUp.exe does: run quorin-tests.exe from a command prompt opened with \"Run as administrator\".");
    return kRefused;
  }

  const std::wstring own_path = platform::ModulePath();
  const std::wstring kit = own_path.substr(0, own_path.rfind(L'\\'));
  std::string manifest_text;
  if (!ReadWhole(kit + L"\\kit.txt", &manifest_text)) {
    Say("quorin-tests: refused: the kit is incomplete: kit.txt is missing beside quorin-tests.exe. "
        "Unpack the whole quorin-windows-tests.zip.");
    return kRefused;
  }
  Manifest manifest;
  std::string error;
  if (!ParseManifest(manifest_text, &manifest, &error)) {
    Say("quorin-tests: refused: " + error);
    return kRefused;
  }
  bool complete = true;
  for (const std::string& file : manifest.files) {
    if (GetFileAttributesW((kit + L"\\" + Backslashed(FromUtf8(file))).c_str()) == INVALID_FILE_ATTRIBUTES) {
      Say("quorin-tests: refused: the kit is incomplete: " + file + " is missing");
      complete = false;
    }
  }
  if (!complete) {
    Say("quorin-tests: unpack the whole quorin-windows-tests.zip into an empty folder and run it from "
        "there.");
    return kRefused;
  }

  if (!under_wine) {
    const std::vector<std::wstring> present = Present(GuardedLeftovers());
    for (const std::wstring& found : present) {
      Say("quorin-tests: refused: this machine holds " + Utf8(found) + ", which the tests delete");
    }
    if (!present.empty()) {
      Say("quorin-tests: run the kit on a machine without AutoCAD or Quorin: a throwaway virtual machine or "
          "a hosted runner.");
      return kRefused;
    }
  }

  // Its programs read only what lies beside them (tests/support/test_data.h).
  SetEnvironmentVariableW(L"QUORIN_TEST_KIT", L"1");
  // Scratch folders of an earlier run that was stopped.
  bool clean = RemoveLeftovers();
  const std::vector<std::wstring> top_before = TopOfDriveC();
  const std::wstring results = kit + L"\\results";
  CreateDirectoryW(results.c_str(), nullptr);
  std::vector<std::wstring> passed_on;
  for (const std::wstring& argument : OwnArguments()) passed_on.push_back(Quoted(argument));

  std::vector<Outcome> outcomes;
  for (const Run& run : manifest.runs) {
    const std::wstring program = kit + L"\\" + Backslashed(FromUtf8(run.program));
    const std::wstring report = results + L"\\" + FromUtf8(run.name) + L".xml";
    DeleteFileW(report.c_str());
    std::wstring command = Quoted(program);
    for (const std::string& argument : run.arguments) command += L" " + Quoted(FromUtf8(argument));
    for (const std::wstring& argument : passed_on) command += L" " + argument;
    command += L" " + Quoted(L"--gtest_output=xml:" + report);

    std::vector<std::pair<std::wstring, std::wstring>> saved;
    for (const auto& [name, value] : run.environment) {
      const std::wstring wide_name = FromUtf8(name);
      wchar_t before[32768];
      const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), before, 32768);
      saved.emplace_back(wide_name, length > 0 && length < 32768 ? before : L"");
      SetEnvironmentVariableW(wide_name.c_str(), FromUtf8(value).c_str());
    }
    Say("quorin-tests: running " + run.name);
    DWORD exit_code = 0;
    const bool started = RunProgram(program, command, kit, &exit_code);
    if (!started)
      Say("quorin-tests: cannot start " + run.program + " (error " + std::to_string(GetLastError()) + ")");
    for (const auto& [name, value] : saved) {
      SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
    }

    std::string xml;
    const bool read = started && ReadWhole(report, &xml);
    const Outcome outcome = Judge(run.name, started ? exit_code : 1, read, xml);
    Say(run.name + ": " + Summary(outcome.counts) +
        (outcome.trouble.empty() ? "" : " (" + outcome.trouble + ")"));
    outcomes.push_back(outcome);
    clean = RemoveLeftovers() && clean;
  }

  const std::wstring merged = results + L"\\quorin-tests.xml";
  if (!WriteWhole(merged, MergedReport(outcomes))) {
    Say("quorin-tests: cannot write " + Utf8(merged));
    clean = false;
  } else {
    Say("quorin-tests: results in " + Utf8(merged));
  }
  for (const std::wstring& name : TopOfDriveC()) {
    bool known = false;
    for (const std::wstring& before : top_before) known = known || before == name;
    if (!known) {
      Say("quorin-tests: the tests left C:\\" + Utf8(name) +
          ", which is not among the folders made outside %TEMP%; remove it by hand");
      clean = false;
    }
  }
  const Counts total = Total(outcomes);
  Say(Summary(total));
  return total.failed == 0 && clean ? 0 : 1;
}

}  // namespace
}  // namespace quorin::kit

int main() {
  if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR) SetConsoleOutputCP(CP_UTF8);
  return quorin::kit::Main();
}
