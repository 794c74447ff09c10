// Lists that the program cannot judge, on the folder above the chosen one,
// as only NTFS stores them (Wine keeps no lists): no list at all, a list
// without entries, an entry of an object type and a callback entry. Each
// refuses the install before anything is made, and the folder's list is
// left as it was. A tight list built the same way installs.
#include <windows.h>
#include <aclapi.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/install_folder.h"
#include "core/install_run.h"
#include "tests/support/expected_texts.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/wide_text.h"
#include "tests/windows_only/windows_only.h"

namespace quorin {
namespace {

using testing::Wide;
using windows_only::LastError;

enum class ListKind {
  kTight,          // Administrators and SYSTEM, nothing else
  kNull,           // no list: everyone may do everything
  kEmpty,          // a list without entries: nobody may do anything
  kObjectEntry,    // the tight list and an object entry giving Everyone everything
  kCallbackEntry,  // the tight list and a callback entry giving Everyone everything
};

// A well-known SID, in a buffer of its own.
std::vector<BYTE> WellKnownSid(WELL_KNOWN_SID_TYPE type) {
  std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
  DWORD size = static_cast<DWORD>(sid.size());
  if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
  sid.resize(size);
  return sid;
}

// Appends to `acl` an ACCESS_ALLOWED_CALLBACK_ACE giving `mask` to `sid`,
// with no application data.
bool AddCallbackEntry(PACL acl, DWORD mask, const std::vector<BYTE>& sid) {
  const size_t size = offsetof(ACCESS_ALLOWED_CALLBACK_ACE, SidStart) + sid.size();
  std::vector<LONGLONG> buffer(size / sizeof(LONGLONG) + 1);
  auto* ace = reinterpret_cast<ACCESS_ALLOWED_CALLBACK_ACE*>(buffer.data());
  ace->Header.AceType = ACCESS_ALLOWED_CALLBACK_ACE_TYPE;
  ace->Header.AceFlags = 0;
  ace->Header.AceSize = static_cast<WORD>(size);
  ace->Mask = mask;
  std::memcpy(&ace->SidStart, sid.data(), sid.size());
  return AddAce(acl, ACL_REVISION_DS, MAXDWORD, ace, static_cast<DWORD>(size)) != FALSE;
}

// Gives the folder `path` a protected list of `kind`, built by hand and
// written with SetFileSecurityW. Fails the test when it cannot.
void GiveList(const Text& path, ListKind kind) {
  const std::vector<BYTE> admins = WellKnownSid(WinBuiltinAdministratorsSid);
  const std::vector<BYTE> system = WellKnownSid(WinLocalSystemSid);
  const std::vector<BYTE> everyone = WellKnownSid(WinWorldSid);
  ASSERT_FALSE(admins.empty() || system.empty() || everyone.empty()) << LastError();

  std::vector<LONGLONG> acl_buffer(1024 / sizeof(LONGLONG));
  auto* acl = reinterpret_cast<PACL>(acl_buffer.data());
  ASSERT_TRUE(InitializeAcl(acl, static_cast<DWORD>(acl_buffer.size() * sizeof(LONGLONG)), ACL_REVISION_DS))
      << LastError();
  const DWORD inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  if (kind != ListKind::kNull && kind != ListKind::kEmpty) {
    ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION_DS, inherit, FILE_ALL_ACCESS,
                                      const_cast<BYTE*>(admins.data())))
        << LastError();
    ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION_DS, inherit, FILE_ALL_ACCESS,
                                      const_cast<BYTE*>(system.data())))
        << LastError();
  }
  if (kind == ListKind::kObjectEntry) {
    // Without an object type the entry is about the object the list is on.
    ASSERT_TRUE(AddAccessAllowedObjectAce(acl, ACL_REVISION_DS, 0, FILE_ALL_ACCESS, nullptr, nullptr,
                                          const_cast<BYTE*>(everyone.data())))
        << LastError();
  }
  if (kind == ListKind::kCallbackEntry) {
    ASSERT_TRUE(AddCallbackEntry(acl, FILE_ALL_ACCESS, everyone)) << LastError();
  }

  SECURITY_DESCRIPTOR descriptor;
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, kind == ListKind::kNull ? nullptr : acl, FALSE));
  ASSERT_TRUE(SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED));
  ASSERT_TRUE(SetFileSecurityW(Wide(path).c_str(), DACL_SECURITY_INFORMATION, &descriptor))
      << "cannot give " << path.bytes() << " its list: " << LastError();
}

// The owner and list of `path` as stored (self-relative), for comparing.
std::string StoredSecurity(const Text& path) {
  const SECURITY_INFORMATION asked = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD size = 0;
  GetFileSecurityW(Wide(path).c_str(), asked, nullptr, 0, &size);
  std::string bytes(size, '\0');
  if (size == 0 || !GetFileSecurityW(Wide(path).c_str(), asked, &bytes[0], size, &size)) return std::string();
  return bytes;
}

// The list of `path` as stored: whether there is one, and the types of its
// entries, so that a row is known to hold what it says.
struct StoredList {
  bool present = false;
  bool null = false;
  std::vector<int> types;
};

StoredList ReadStoredList(const Text& path) {
  StoredList stored;
  const std::string bytes = StoredSecurity(path);
  if (bytes.empty()) return stored;
  auto* descriptor = const_cast<char*>(bytes.data());
  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted)) return stored;
  stored.present = present != FALSE;
  stored.null = acl == nullptr;
  for (DWORD i = 0; acl != nullptr && i < acl->AceCount; ++i) {
    void* ace = nullptr;
    if (GetAce(acl, i, &ace)) stored.types.push_back(static_cast<const ACE_HEADER*>(ace)->AceType);
  }
  return stored;
}

bool Exists(const Text& path) { return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(ListsOnTheFolderAbove, ThatCannotBeJudgedRefuseWithNothingWritten) {
  QUORIN_SKIP_UNDER_WINE("Wine stores no lists (no NULL, empty, object or callback lists)");
  struct Case {
    const char* list;
    ListKind kind;
    std::vector<int> stored_types;  // the entries NTFS keeps
  };
  const Case cases[] = {
      {"no list", ListKind::kNull, {}},
      {"a list without entries", ListKind::kEmpty, {}},
      {"an object entry",
       ListKind::kObjectEntry,
       {ACCESS_ALLOWED_ACE_TYPE, ACCESS_ALLOWED_ACE_TYPE, ACCESS_ALLOWED_OBJECT_ACE_TYPE}},
      {"a callback entry",
       ListKind::kCallbackEntry,
       {ACCESS_ALLOWED_ACE_TYPE, ACCESS_ALLOWED_ACE_TYPE, ACCESS_ALLOWED_CALLBACK_ACE_TYPE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const windows_only::ProtectedFolder base;
    ASSERT_FALSE(base.path().empty());
    const Text parent = base.path() + "\\above";
    ASSERT_TRUE(CreateDirectoryW(Wide(parent).c_str(), nullptr)) << LastError();
    GiveList(parent, c.kind);
    if (HasFatalFailure()) return;
    const StoredList stored = ReadStoredList(parent);
    ASSERT_TRUE(stored.present);
    ASSERT_EQ(stored.null, c.kind == ListKind::kNull);
    ASSERT_EQ(stored.types, c.stored_types);
    const std::string before = StoredSecurity(parent);

    FolderPath install;
    ASSERT_TRUE(ReadInstallFolder(parent + "\\Quorin", &install));
    testing::ScriptedMessageBoxes boxes;
    HeldFolder held;
    EXPECT_EQ(PrepareInstallFolders(install, platform::SystemFileSystem(), boxes, &held),
              FolderPreparation::kRefused);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{testing::WithPath(testing::kUntrustedFolderFormat, parent)});
    EXPECT_TRUE(held.chain.empty());
    EXPECT_FALSE(Exists(parent + "\\Quorin"));
    EXPECT_EQ(StoredSecurity(parent), before) << "the list was changed";
  }
}

// The same hand-built list with Administrators and SYSTEM alone: the
// folders are made below it, so the refusals above come from the lists.
TEST(ListsOnTheFolderAbove, ATightOneBuiltTheSameWayInstalls) {
  QUORIN_SKIP_UNDER_WINE("Wine stores no lists");
  const windows_only::ProtectedFolder base;
  ASSERT_FALSE(base.path().empty());
  const Text parent = base.path() + "\\above";
  ASSERT_TRUE(CreateDirectoryW(Wide(parent).c_str(), nullptr)) << LastError();
  GiveList(parent, ListKind::kTight);
  if (HasFatalFailure()) return;

  FolderPath install;
  ASSERT_TRUE(ReadInstallFolder(parent + "\\Quorin", &install));
  testing::ScriptedMessageBoxes boxes;
  HeldFolder held;
  EXPECT_EQ(PrepareInstallFolders(install, platform::SystemFileSystem(), boxes, &held),
            FolderPreparation::kReady);
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_TRUE(held.complete());
  held.chain.clear();
  EXPECT_TRUE(Exists(parent + "\\Quorin\\Q-Velmarix"));
}

}  // namespace
}  // namespace quorin
