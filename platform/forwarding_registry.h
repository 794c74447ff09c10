// A registry that hands every call to another one: the base of decorators
// that watch or disturb some calls (tests, benchmarks) and pass the rest on.
#ifndef QUORIN_PLATFORM_FORWARDING_REGISTRY_H_
#define QUORIN_PLATFORM_FORWARDING_REGISTRY_H_

#include "platform/registry.h"

namespace quorin::platform {

class ForwardingRegistry : public Registry {
 public:
  // Over another decorator too: pass it as a Registry&, since a copy of a
  // decorator is never what is meant.
  explicit ForwardingRegistry(Registry& real) : real_(real) {}
  ForwardingRegistry(const ForwardingRegistry&) = delete;
  ForwardingRegistry& operator=(const ForwardingRegistry&) = delete;

  long OpenKey(KeyHandle parent, const char* path, Access access, KeyHandle* out) override {
    return real_.OpenKey(parent, path, access, out);
  }
  long CreateKey(KeyHandle parent, const char* path, KeyHandle* out) override {
    return real_.CreateKey(parent, path, out);
  }
  long QuerySubkeyCount(KeyHandle key, std::uint32_t* count) override {
    return real_.QuerySubkeyCount(key, count);
  }
  long EnumSubkey(KeyHandle key, std::uint32_t index, char* name, std::uint32_t* size) override {
    return real_.EnumSubkey(key, index, name, size);
  }
  long QueryValue(KeyHandle key, const char* name, std::uint32_t* type, unsigned char* data,
                  std::uint32_t* size) override {
    return real_.QueryValue(key, name, type, data, size);
  }
  long SetValue(KeyHandle key, const char* name, std::uint32_t type, const unsigned char* data,
                std::uint32_t size) override {
    return real_.SetValue(key, name, type, data, size);
  }
  long DeleteKey(KeyHandle parent, const char* subkey) override { return real_.DeleteKey(parent, subkey); }
  long DeleteValue(KeyHandle key, const char* name) override { return real_.DeleteValue(key, name); }
  long CloseKey(KeyHandle key) override { return real_.CloseKey(key); }

 protected:
  Registry& real() { return real_; }

 private:
  Registry& real_;
};

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_FORWARDING_REGISTRY_H_
