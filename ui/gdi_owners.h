// Owners of the window system's drawing objects and icons: each is freed
// when its owner goes, on every path. Move-only.
#ifndef QUORIN_UI_GDI_OWNERS_H_
#define QUORIN_UI_GDI_OWNERS_H_

#include <windows.h>

#include "platform/scoped_handle.h"

namespace quorin {

template <typename Object>
struct GdiObjectTraits {
  using Handle = Object;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle object) { return object != nullptr; }
  void Close(Handle object) const { DeleteObject(object); }
};

struct IconTraits {
  using Handle = HICON;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle icon) { return icon != nullptr; }
  void Close(Handle icon) const { DestroyIcon(icon); }
};

using OwnedBrush = platform::ScopedHandle<GdiObjectTraits<HBRUSH>>;
using OwnedFont = platform::ScopedHandle<GdiObjectTraits<HFONT>>;
// An icon loaded without LR_SHARED, which its loader must destroy.
using OwnedIcon = platform::ScopedHandle<IconTraits>;

}  // namespace quorin

#endif  // QUORIN_UI_GDI_OWNERS_H_
