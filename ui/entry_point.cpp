// SetUp.exe's lean link only: the program's start-up code, in place of the
// toolchain's, which prepares much that the program never uses (about 9 KB).
// cmake/check_lean_link.sh checks after every link that the entry point is
// in the program and that every symbol defined here is one the toolchain's
// start-up object defines too.
#include <windows.h>

#include <cstdlib>

// Start-up. SetUp.exe is linked without the toolchain's start-up object
// (crt2.o, see cmake/lean_program.cmake), whose entry point also parses the
// command line into arguments, installs an unhandled-exception filter that
// turns crashes into C signals, sets up thread-local storage with its
// destructors for threads, applies the pseudo relocations of data imported
// without dllimport, resets the x87 unit and installs an invalid-parameter
// handler: none of which the program uses (it reads no arguments, handles no
// signals, starts no threads, and the link refuses data imports without
// dllimport). msvcrt.dll initialises itself when it loads, so what is left
// is to tell the runtime that the program has windows rather than a console
// (as the toolchain's entry does; the runtime reports a fatal error, such as
// abort(), in a box or on the console by it), run the static constructors,
// and end through exit(), which runs the destructors.
extern "C" IMAGE_DOS_HEADER __ImageBase;
extern "C" void __main();  // the static constructors (libmingw32)
extern "C" __declspec(dllimport) void __cdecl __set_app_type(int);

// The static destructors are registered with atexit, which this toolchain
// defines in the start-up object: msvcrt.dll's _onexit keeps the list that
// exit() runs.
extern "C" int __cdecl atexit(void(__cdecl* function)()) {
  return _onexit(reinterpret_cast<_onexit_t>(function)) != nullptr ? 0 : -1;
}

extern "C" __attribute__((used)) void WinMainCRTStartup() {
  constexpr int kGuiApp = 2;  // _GUI_APP
  __set_app_type(kGuiApp);
  __main();
  char no_arguments[] = "";
  std::exit(WinMain(reinterpret_cast<HINSTANCE>(&__ImageBase), nullptr, no_arguments, SW_SHOWDEFAULT));
}
