// Time from launch to the dialog shown, under the same Wine, for three
// programs: SetUp.exe as shipped; a program that shows the same dialog
// template after initialising the same common controls and does nothing else
// (what the dialog itself costs); and one that shows an empty dialog (what
// any dialog program costs). Each round starts the three once, in an order
// that rotates from round to round, so that a machine getting busier or
// quieter weighs on all three alike.
//   startup_bench.exe SETUP.exe SAME_TEMPLATE.exe EMPTY.exe [ROUNDS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Milliseconds until a visible dialog of the started program shows and the
// program waits for input; -1 if none shows within 30 s. The program is
// closed afterwards.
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
  // The program's thread goes idle first when its dialog has been shown and
  // painted: waiting for that instead of polling from the start leaves the
  // machine to the program while it starts.
  WaitForInputIdle(process.hProcess, 30000);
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

// The q-quantile of `values` (0 <= q <= 1), between neighbours when it falls
// between two of them.
double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const double at = q * (values.size() - 1);
  const size_t below = static_cast<size_t>(at);
  if (below + 1 >= values.size()) return values.back();
  return values[below] + (at - below) * (values[below + 1] - values[below]);
}

struct Program {
  const char* name;
  std::string path;
  std::vector<double> ms;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: startup_bench SETUP.exe SAME_TEMPLATE.exe EMPTY.exe [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 21;
  std::vector<Program> programs = {{"SetUp.exe (stripped)", argv[1], {}},
                                   {"same template, same common controls", argv[2], {}},
                                   {"empty dialog", argv[3], {}}};
  // Warm-up: Wine maps its DLLs and fonts once.
  for (const Program& program : programs) TimeToDialog(program.path);

  std::vector<double> setup_to_template;  // per round
  int failed = 0;
  for (int round = 0; round < rounds; ++round) {
    for (size_t k = 0; k < programs.size(); ++k) {
      Program& program = programs[(round + k) % programs.size()];
      const double ms = TimeToDialog(program.path);
      if (ms < 0) {
        ++failed;
      } else {
        program.ms.push_back(ms);
      }
    }
    const size_t n = static_cast<size_t>(round) + 1;
    if (programs[0].ms.size() == n && programs[1].ms.size() == n) {
      setup_to_template.push_back(programs[0].ms.back() / programs[1].ms.back());
    }
  }

  std::printf("start-up benchmark under Wine: launch to dialog shown, %d rounds in rotating order\n", rounds);
  for (const Program& program : programs) {
    const double q1 = Quantile(program.ms, 0.25), q3 = Quantile(program.ms, 0.75);
    std::printf("  %-37s median %6.1f ms, IQR %6.1f ms (%.1f..%.1f)\n", program.name,
                Quantile(program.ms, 0.5), q3 - q1, q1, q3);
  }
  const double setup = Quantile(programs[0].ms, 0.5), same = Quantile(programs[1].ms, 0.5),
               empty = Quantile(programs[2].ms, 0.5);
  std::printf(
      "  SetUp.exe / same template: %.2f (goal at most 1.10); per round: median %.2f, IQR %.2f..%.2f\n",
      setup / same, Quantile(setup_to_template, 0.5), Quantile(setup_to_template, 0.25),
      Quantile(setup_to_template, 0.75));
  std::printf("  same template / empty dialog: %.2f; SetUp.exe / empty dialog: %.2f\n", same / empty,
              setup / empty);
  if (failed) std::printf("  %d runs showed no dialog within 30 s and are left out\n", failed);
  return failed == 0 ? 0 : 1;
}
