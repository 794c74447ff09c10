/* Starts a SetUp.exe and waits, bounded, for its setup dialog:
 *   dialog_probe.exe PATH\SetUp.exe
 * Exit code 0 when the program showed its dialog ("Q-Velmarix安装", a
 * #32770 window of that process) and ended with 0 when closed by its close
 * box; 1 otherwise, with what was seen. Runs under Wine. */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

static const wchar_t kTitle[] = L"Q-Velmarix\x5B89\x88C5";
static const DWORD kWaitMs = 30000;

struct Search {
  DWORD pid;
  HWND found;
};

static BOOL CALLBACK Visit(HWND window, LPARAM data) {
  struct Search *search = (struct Search *)data;
  DWORD pid = 0;
  wchar_t text[128] = L"", name[64] = L"";
  GetWindowThreadProcessId(window, &pid);
  if (pid != search->pid || !IsWindowVisible(window)) return TRUE;
  GetClassNameW(window, name, 64);
  SendMessageTimeoutW(window, WM_GETTEXT, 128, (LPARAM)text, SMTO_ABORTIFHUNG, 5000, NULL);
  if (wcscmp(name, L"#32770") == 0 && wcscmp(text, kTitle) == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

int wmain(int argc, wchar_t **argv) {
  if (argc != 2) {
    fputs("usage: dialog_probe.exe SetUp.exe\n", stderr);
    return 2;
  }
  wchar_t folder[MAX_PATH];
  wcsncpy(folder, argv[1], MAX_PATH - 1);
  folder[MAX_PATH - 1] = 0;
  wchar_t *slash = wcsrchr(folder, L'\\');
  if (slash) *slash = 0;
  wchar_t command[MAX_PATH + 2];
  swprintf(command, MAX_PATH + 2, L"\"%ls\"", argv[1]);

  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION process;
  if (!CreateProcessW(NULL, command, NULL, NULL, FALSE, 0, NULL, slash ? folder : NULL, &startup, &process)) {
    fprintf(stderr, "dialog_probe: cannot start the program: error %lu\n", GetLastError());
    return 1;
  }
  CloseHandle(process.hThread);

  struct Search search = {process.dwProcessId, NULL};
  const DWORD deadline = GetTickCount() + kWaitMs;
  while (!search.found && GetTickCount() < deadline) {
    EnumWindows(Visit, (LPARAM)&search);
    if (!search.found && WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) break;
  }
  if (!search.found) {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    fprintf(stderr, "dialog_probe: no setup dialog within %lu ms (%s)\n", kWaitMs,
            code == STILL_ACTIVE ? "the program still runs" : "the program ended");
    TerminateProcess(process.hProcess, 99);
    return 1;
  }
  printf("dialog_probe: the setup dialog is shown\n");
  PostMessageW(search.found, WM_SYSCOMMAND, SC_CLOSE, 0);
  DWORD code = 99;
  if (WaitForSingleObject(process.hProcess, kWaitMs) != WAIT_OBJECT_0) {
    fputs("dialog_probe: the program did not end when its dialog was closed\n", stderr);
    TerminateProcess(process.hProcess, 99);
    return 1;
  }
  GetExitCodeProcess(process.hProcess, &code);
  if (code != 0) {
    fprintf(stderr, "dialog_probe: the program ended with %lu\n", code);
    return 1;
  }
  printf("dialog_probe: closed, the program ended with 0\n");
  return 0;
}
