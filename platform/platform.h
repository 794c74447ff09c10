// The three services of the platform, handed together to the install actions.
#ifndef QUORIN_PLATFORM_PLATFORM_H_
#define QUORIN_PLATFORM_PLATFORM_H_

#include "platform/files.h"
#include "platform/registry.h"

namespace quorin::platform {

struct Platform {
  Registry& registry;
  FileSystem& files;
  ProcessList& processes;
};

// The services of the backend this program was built with.
inline Platform SystemPlatform() {
  return Platform{SystemRegistry(), SystemFileSystem(), SystemProcessList()};
}

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_PLATFORM_H_
