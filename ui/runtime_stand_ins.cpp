// SetUp.exe's lean link only: the few pieces of the C++ runtime that the
// program would otherwise take from the toolchain's libraries, where each one
// drags in the exception machinery (throwing, unwinding, the standard
// exception classes with their own string type, and the symbol demangler of
// the default terminate handler), about 150 KB of code that never runs.
// ui/entry_point.cpp is the start-up code of the same link.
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
