#include "platform/file_security.h"

#include "text/text.h"

namespace quorin::platform {

FileSecurity InheritedSecurity(const FileSecurity& parent, bool folder, const std::string& owner) {
  FileSecurity child;
  child.owner = owner;
  for (const AccessEntry& entry : parent.entries) {
    std::uint32_t flags = 0;
    if (folder) {
      if (entry.flags & kInheritToFolders) {
        // The folder uses the entry and passes it on, unless told not to.
        if ((entry.flags & kInheritNoPropagate) == 0) {
          flags = entry.flags & (kInheritToFiles | kInheritToFolders);
        }
      } else if ((entry.flags & kInheritToFiles) && (entry.flags & kInheritNoPropagate) == 0) {
        // Only for the files below: carried, not used by the folder itself.
        flags = kInheritToFiles | kInheritOnly;
      } else {
        continue;
      }
    } else if ((entry.flags & kInheritToFiles) == 0) {
      continue;
    }
    child.entries.push_back(AccessEntry{entry.allow, flags | kInherited, entry.mask, entry.sid});
  }
  return child;
}

FileSecurity ProgramFilesSecurity() {
  const std::uint32_t below = kInheritToFiles | kInheritToFolders;
  FileSecurity security;
  security.owner = kSidAdministrators;
  security.is_protected = true;
  security.entries = {
      AccessEntry{true, below, kAccessFull, kSidAdministrators},
      AccessEntry{true, below, kAccessFull, kSidSystem},
      AccessEntry{true, below, kAccessReadExecute, kSidUsers},
  };
  return security;
}

std::string Describe(const FileSecurity& security) {
  std::string text =
      "O:" + security.owner + (security.is_protected ? " P" : "") + (security.grants_unread ? " UNREAD" : "");
  for (const AccessEntry& entry : security.entries) {
    // Text::Format, not snprintf: that would bring the C99 printf into SetUp.exe.
    text += Text::Format(" (%s;0x%x;0x%x;", entry.allow ? "A" : "D", static_cast<unsigned>(entry.flags),
                         static_cast<unsigned>(entry.mask))
                .bytes() +
            entry.sid + ")";
  }
  return text;
}

}  // namespace quorin::platform
