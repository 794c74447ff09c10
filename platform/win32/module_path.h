// The program's own path, as Windows gives it.
#ifndef QUORIN_PLATFORM_WIN32_MODULE_PATH_H_
#define QUORIN_PLATFORM_WIN32_MODULE_PATH_H_

#include <string>

namespace quorin::platform {

// GetModuleFileNameW for the program itself, read whole however long: a
// path cut to a buffer is no path to rely on. Empty when it cannot be read.
std::wstring ModulePath();

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_WIN32_MODULE_PATH_H_
