// Another program for the tests to run beside them:
//   sleeper [--hold PATH] [--ready PATH] SECONDS
// sleeps SECONDS, holding PATH open the whole time (on Windows without any
// sharing, so that other processes cannot open or replace it), and creates
// the file READY once it holds PATH, so that a test knows when to go on.
// Copies of it under other names stand in for AutoCAD in the process list.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
bool HoldOpen(const char* path) {
  // Never closed: the handle goes when the process ends or is terminated.
  return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr) != INVALID_HANDLE_VALUE;
}

bool MarkReady(const char* path) {
  const HANDLE file =
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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

}  // namespace

int main(int argc, char** argv) {
  const char* hold = nullptr;
  const char* ready = nullptr;
  long seconds = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc) {
      hold = argv[++i];
    } else if (std::strcmp(argv[i], "--ready") == 0 && i + 1 < argc) {
      ready = argv[++i];
    } else {
      seconds = std::strtol(argv[i], nullptr, 10);
    }
  }
  if (seconds < 0) {
    std::fprintf(stderr, "usage: sleeper [--hold PATH] [--ready PATH] SECONDS\n");
    return 2;
  }
  if (hold != nullptr && !HoldOpen(hold)) {
    std::fprintf(stderr, "sleeper: cannot hold %s open\n", hold);
    return 1;
  }
  if (ready != nullptr && !MarkReady(ready)) {
    std::fprintf(stderr, "sleeper: cannot create %s\n", ready);
    return 1;
  }
  SleepSeconds(seconds);
  return 0;
}
