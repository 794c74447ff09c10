// Another program for the tests to run beside them:
//   sleeper [--hold PATH] [--ready PATH] SECONDS
// sleeps SECONDS, holding PATH open the whole time (on Windows without any
// sharing, so that other processes cannot open or replace it), and creates
// the file READY once it holds PATH, so that a test knows when to go on.
// Copies of it under other names stand in for AutoCAD in the process list.
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// Paths come in UTF-16, whatever the system's code page.
bool HoldOpen(const wchar_t* path) {
  // Never closed: the handle goes when the process ends or is terminated.
  return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr) != INVALID_HANDLE_VALUE;
}

bool MarkReady(const wchar_t* path) {
  const HANDLE file =
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

void SleepSeconds(long seconds) { Sleep(static_cast<DWORD>(seconds) * 1000); }
#else
// Linux has no mandatory locks: holding the file open only keeps it busy in
// name; the host backend simulates the refusal itself.
bool HoldOpen(const char* path) { return ::open(path, O_RDWR) >= 0; }

bool MarkReady(const char* path) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void SleepSeconds(long seconds) { ::sleep(static_cast<unsigned>(seconds)); }
#endif

// True when `arg` is the ASCII `literal`.
template <typename Char>
bool Is(const Char* arg, const char* literal) {
  for (; *literal != '\0'; ++arg, ++literal) {
    if (*arg != static_cast<Char>(*literal)) return false;
  }
  return *arg == 0;
}

// A count of seconds; -1 when `arg` is none.
template <typename Char>
long Seconds(const Char* arg) {
  long seconds = 0;
  if (*arg == 0) return -1;
  for (; *arg != 0; ++arg) {
    if (*arg < '0' || *arg > '9') return -1;
    seconds = seconds * 10 + static_cast<long>(*arg - '0');
  }
  return seconds;
}

template <typename Char>
int Run(int argc, Char** argv) {
  const Char* hold = nullptr;
  const Char* ready = nullptr;
  long seconds = -1;
  for (int i = 1; i < argc; ++i) {
    if (Is(argv[i], "--hold") && i + 1 < argc) {
      hold = argv[++i];
    } else if (Is(argv[i], "--ready") && i + 1 < argc) {
      ready = argv[++i];
    } else {
      seconds = Seconds(argv[i]);
    }
  }
  if (seconds < 0) {
    std::fprintf(stderr, "usage: sleeper [--hold PATH] [--ready PATH] SECONDS\n");
    return 2;
  }
  if (hold != nullptr && !HoldOpen(hold)) {
    std::fprintf(stderr, "sleeper: cannot hold the file open\n");
    return 1;
  }
  if (ready != nullptr && !MarkReady(ready)) {
    std::fprintf(stderr, "sleeper: cannot create the ready file\n");
    return 1;
  }
  SleepSeconds(seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int wide_argc = 0;
  wchar_t** wide_argv = CommandLineToArgvW(GetCommandLineW(), &wide_argc);
  if (wide_argv == nullptr) return 2;
  return Run(wide_argc, wide_argv);
#else
  return Run(argc, argv);
#endif
}
