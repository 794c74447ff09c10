// Owners of the window system's drawing objects and icons: each is freed
// when its owner goes, on every path. Move-only, like std::unique_ptr.
#ifndef QUORIN_UI_GDI_OWNERS_H_
#define QUORIN_UI_GDI_OWNERS_H_

#include <windows.h>

#include <memory>
#include <type_traits>

namespace quorin {

struct DeleteGdiObject {
  template <typename Handle>
  void operator()(Handle object) const {
    DeleteObject(object);
  }
};

struct DestroyIconHandle {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};

using OwnedBrush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, DeleteGdiObject>;
using OwnedFont = std::unique_ptr<std::remove_pointer_t<HFONT>, DeleteGdiObject>;
// An icon loaded without LR_SHARED, which its loader must destroy.
using OwnedIcon = std::unique_ptr<std::remove_pointer_t<HICON>, DestroyIconHandle>;

}  // namespace quorin

#endif  // QUORIN_UI_GDI_OWNERS_H_
