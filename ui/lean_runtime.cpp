// SetUp.exe only: the few pieces of the C++ runtime that the program would
// otherwise take from the toolchain's libraries, where each one drags in the
// exception machinery (throwing, unwinding, the standard exception classes
// with their own string type, and the symbol demangler of the default
// terminate handler), about 150 KB of code that never runs; and the start-up
// code, in place of the toolchain's, which prepares much that the program
// never uses (about 9 KB).
//
// The program catches nothing, so wherever the runtime would throw, the
// exception would end the process through the terminate handler; ending it
// here at once has the same outcome. The test programs link the full runtime.
//
// cmake/check_lean_link.sh checks after every link that none of the replaced
// runtime parts came in after all and that every symbol defined here is one
// the runtime defines too.
#include <windows.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <string>

// The throw helpers that the standard library's inline code calls (a string
// or vector grown past its maximum size, an index out of range): the
// library's own versions throw.
namespace std {
void __throw_bad_alloc() { abort(); }
void __throw_bad_array_new_length() { abort(); }
void __throw_length_error(const char*) { abort(); }
void __throw_logic_error(const char*) { abort(); }
void __throw_out_of_range(const char*) { abort(); }
void __throw_out_of_range_fmt(const char*, ...) { abort(); }
}  // namespace std

// Allocation: the library's operator new throws std::bad_alloc on failure.
void* operator new(std::size_t size) {
  void* block = std::malloc(size != 0 ? size : 1);
  if (block == nullptr) std::abort();
  return block;
}

// Termination: the library's std::terminate runs the verbose terminate
// handler, which demangles the name of the exception's type for its message
// and is itself compiled with exception handling. Nothing in the program
// calls it today; this keeps a future caller from bringing all of it back.
namespace std {
void terminate() noexcept { abort(); }
}  // namespace std

// A call of a pure virtual function (a vtable of an abstract class that the
// optimiser keeps): the library's handler goes through std::terminate.
extern "C" void __cxa_pure_virtual() { std::abort(); }

// The string types, instantiated here without exceptions: the library's
// prebuilt ones are compiled with them and bring the throw helpers above back
// in their throwing form, with the unwinding support they need. The wide one
// holds the paths handed to the wide Windows calls.
template class std::basic_string<char>;
template class std::basic_string<wchar_t>;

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
extern "C" int __cdecl atexit(void (__cdecl* function)()) {
  return _onexit(reinterpret_cast<_onexit_t>(function)) != nullptr ? 0 : -1;
}

extern "C" __attribute__((used)) void WinMainCRTStartup() {
  constexpr int kGuiApp = 2;  // _GUI_APP
  __set_app_type(kGuiApp);
  __main();
  char no_arguments[] = "";
  std::exit(WinMain(reinterpret_cast<HINSTANCE>(&__ImageBase), nullptr, no_arguments,
                    SW_SHOWDEFAULT));
}
