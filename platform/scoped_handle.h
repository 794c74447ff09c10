// The one owner of a handle of any kind: a registry key, an open file or
// folder, a process snapshot, a kernel handle, a drawing object. Move-only;
// the handle is closed when its owner goes, on every path.
//
// `Traits` says what the handle is and how to close it:
//   using Handle = ...;                  the handle's type
//   static Handle None();                the value that holds no handle
//   static bool IsValid(Handle handle);  false for every value that is none
//   void Close(Handle handle) const;     closes a valid handle
// Traits may hold what closing needs (the FileSystem a node came from);
// they move with the handle.
#ifndef QUORIN_PLATFORM_SCOPED_HANDLE_H_
#define QUORIN_PLATFORM_SCOPED_HANDLE_H_

#include <utility>

namespace quorin::platform {

template <typename Traits>
class ScopedHandle {
 public:
  using Handle = typename Traits::Handle;

  ScopedHandle() = default;
  // Holds `handle`; a value that the traits call invalid is held as none.
  explicit ScopedHandle(Handle handle, Traits traits = Traits())
      : traits_(std::move(traits)), handle_(Traits::IsValid(handle) ? handle : Traits::None()) {}
  ScopedHandle(ScopedHandle&& other) noexcept : traits_(std::move(other.traits_)), handle_(other.Release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) {
      Close();
      traits_ = std::move(other.traits_);
      handle_ = other.Release();
    }
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() { Close(); }

  bool valid() const { return Traits::IsValid(handle_); }
  explicit operator bool() const { return valid(); }
  Handle get() const { return handle_; }
  const Traits& traits() const { return traits_; }

  // Gives the handle up to the caller, who closes it from then on.
  Handle Release() { return std::exchange(handle_, Traits::None()); }
  // Closes the handle held, if any, and holds `handle` instead.
  void Reset(Handle handle) {
    Close();
    handle_ = Traits::IsValid(handle) ? handle : Traits::None();
  }
  void Close() {
    if (Traits::IsValid(handle_)) traits_.Close(handle_);
    handle_ = Traits::None();
  }

 private:
  Traits traits_{};
  Handle handle_ = Traits::None();
};

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_SCOPED_HANDLE_H_
