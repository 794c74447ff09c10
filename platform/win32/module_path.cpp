#include "platform/win32/module_path.h"

#include <windows.h>

namespace quorin::platform {

std::wstring ModulePath() {
  // The longest path Windows has, in UTF-16 units.
  constexpr std::size_t kLongestPath = 32768;
  std::wstring path(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    if (path.size() > kLongestPath) return std::wstring();
    path.resize(path.size() * 2);
  }
}

}  // namespace quorin::platform
