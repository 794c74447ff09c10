// The owner of a kernel handle (a file, a folder, a token): closed with
// CloseHandle when its owner goes. INVALID_HANDLE_VALUE, which the file
// calls answer on failure, is held as no handle (nullptr).
#ifndef QUORIN_PLATFORM_WIN32_OWNED_HANDLE_H_
#define QUORIN_PLATFORM_WIN32_OWNED_HANDLE_H_

#include <windows.h>

#include "platform/scoped_handle.h"

namespace quorin::platform {

struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  void Close(Handle handle) const { CloseHandle(handle); }
};

using OwnedHandle = ScopedHandle<KernelHandleTraits>;

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_WIN32_OWNED_HANDLE_H_
