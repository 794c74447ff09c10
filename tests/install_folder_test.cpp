// The install folder's states and what one installation does with each:
// which are refused before anything is made or written, who owns the
// folders afterwards and who may change them, and the drives that keep no
// permissions. Owners, lists, hard links and reparse tags behave on the host
// backend as Windows documents them, and every row runs there. Under Wine
// the rows it can show run too: links, files, missing levels, and folders
// of another Unix account (Wine reports their owner as Anonymous Logon).
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/install_folder.h"
#include "core/install_run.h"
#ifndef _WIN32
#include "platform/host/host_files.h"
#endif
#include "tests/support/expected_texts.h"
#include "tests/support/program_folder.h"
#include "tests/support/scratch_drive.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_machine.h"
#include "ui/folder_rules.h"

namespace quorin {
namespace {

using platform::AccessEntry;
using platform::FileSecurity;
using platform::kSidAdministrators;
using platform::NodeHandle;
using platform::NodeInfo;
using platform::NodeResult;
using testing::kLibrary;
using testing::RecordingUi;
using testing::WithPath;

const char kKey2010[] = "SOFTWARE\\Autodesk\\AutoCAD\\R18.0\\ACAD-8001:804\\";
const char kUser[] = "S-1-5-21-1000-1000-1000-1001";

// The program's file system with faults and events tied to the names of
// opened nodes: a node that refuses its list or its listing, a hook that
// runs right after a name has been opened, and numbers of the system's
// random generator given beforehand.
class WatchedNodes final : public platform::ForwardingFileSystem {
 public:
  explicit WatchedNodes(platform::FileSystem& real) : ForwardingFileSystem(real) {}

  std::string refuse_list_of;     // WriteNodeSecurity fails for this name
  std::string refuse_listing_of;  // ListChildren fails for this name
  std::string refuse_rename_of;   // RenameChild fails for this name, as for one held open
  std::string hook_after_open;    // `hook` runs after this name is opened
  std::function<void()> hook;
  std::deque<std::uint32_t> numbers;  // UnguessableNumber answers these first

  std::uint32_t UnguessableNumber() override {
    if (numbers.empty()) return real().UnguessableNumber();
    const std::uint32_t number = numbers.front();
    numbers.pop_front();
    return number;
  }
  NodeResult OpenChild(NodeHandle folder, const Text& name, NodeHandle* child, NodeInfo* info) override {
    const NodeResult result = real().OpenChild(folder, name, child, info);
    if (result == NodeResult::kDone) names_[*child] = name.bytes();
    if (result == NodeResult::kDone && name.bytes() == hook_after_open && hook) {
      hook();
      hook = nullptr;
    }
    return result;
  }
  NodeResult MakeChildFolder(NodeHandle folder, const Text& name, const FileSecurity* security,
                             NodeHandle* child) override {
    const NodeResult result = real().MakeChildFolder(folder, name, security, child);
    if (result == NodeResult::kDone) names_[*child] = name.bytes();
    return result;
  }
  bool WriteNodeSecurity(NodeHandle node, const FileSecurity& security) override {
    if (!refuse_list_of.empty() && names_[node] == refuse_list_of) return false;
    return real().WriteNodeSecurity(node, security);
  }
  NodeResult RenameChild(NodeHandle folder, const Text& name, const Text& new_name) override {
    if (!refuse_rename_of.empty() && name.bytes() == refuse_rename_of) return NodeResult::kFailed;
    return real().RenameChild(folder, name, new_name);
  }
  bool ListChildren(NodeHandle folder, std::vector<platform::DirEntry>* entries) override {
    if (!refuse_listing_of.empty() && names_[folder] == refuse_listing_of) return false;
    return real().ListChildren(folder, entries);
  }
  void CloseNode(NodeHandle node) override {
    names_.erase(node);
    real().CloseNode(node);
  }

 private:
  std::map<NodeHandle, std::string> names_;
};

// The boxes as RecordingUi::Boxes() gives them: "TITLE|TEXT".
std::string Box(const char* title, const std::string& text) { return std::string(title) + "|" + text; }
std::string LinkBox(const Text& path) {
  return Box(testing::kSetupTitle, WithPath(testing::kLinkRefusedFormat, path));
}
std::string UntrustedBox(const Text& path) {
  return Box(testing::kSetupTitle, WithPath(testing::kUntrustedFolderFormat, path));
}
std::string NotMadeBox(const Text& path) {
  return Box(testing::kSetupTitle, WithPath(testing::kFolderNotMadeFormat, path));
}
std::string DoneBox() { return Box(testing::kDoneTitle, testing::kDoneText); }
std::string MovedAsideBox(const Text& from, const Text& to) {
  return Box(testing::kSetupTitle,
             Text::Format(testing::kMovedAsideFormat, from.c_str(), to.c_str()).bytes());
}

// The names in `folder` that begin with `prefix` (in any ASCII case).
std::vector<Text> NamesStartingWith(testing::TestFiles& files, const Text& folder, const Text& prefix) {
  std::vector<Text> found;
  for (testing::DirSearch search(files, folder + "\\*.*"); search.valid(); search.Next()) {
    if (search.entry().name.Left(prefix.size()).EqualsIgnoringAsciiCase(prefix)) {
      found.push_back(search.entry().name);
    }
  }
  return found;
}

// The folder that `name` in `folder` was moved aside to, as a path: the one
// entry "<name>.old-" and eight hex digits. Every name beginning
// "<name>.old" but those in `made_before` counts, so that a name of
// another form is a failure too; so are none and more than one (and the
// path answered then names nothing).
Text AsideOf(testing::TestFiles& files, const Text& folder, const Text& name,
             const std::vector<Text>& made_before = {}) {
  std::vector<Text> aside;
  for (const Text& found : NamesStartingWith(files, folder, name + ".old")) {
    bool before = false;
    for (const Text& made : made_before) before = before || found == made;
    if (!before) aside.push_back(found);
  }
  if (aside.size() != 1) {
    ADD_FAILURE() << aside.size() << " folders aside of " << name.bytes() << " in " << folder.bytes();
    return folder + "\\no folder aside";
  }
  const std::string& got = aside[0].bytes();
  const std::string form = name.bytes() + ".old-";
  bool hex = got.size() == form.size() + 8 && got.compare(0, form.size(), form) == 0;
  for (size_t i = form.size(); hex && i < got.size(); ++i) {
    hex = (got[i] >= '0' && got[i] <= '9') || (got[i] >= 'a' && got[i] <= 'f');
  }
  EXPECT_TRUE(hex) << got << " is not " << form << "XXXXXXXX";
  return folder + "\\" + aside[0];
}

// Every file below `folder` by its path relative to it, with its bytes, and
// every folder, as "<folder>".
using Tree = std::map<std::string, std::string>;
Tree TreeBelow(testing::TestFiles& files, const Text& folder, const std::string& relative = "") {
  Tree tree;
  for (testing::DirSearch search(files, folder + "\\*.*"); search.valid(); search.Next()) {
    const platform::DirEntry entry = search.entry();
    if (entry.name == "." || entry.name == "..") continue;
    const std::string path = relative + entry.name.bytes();
    if ((entry.attributes & platform::kAttrDirectory) != 0) {
      tree[path] = "<folder>";
      const auto below = TreeBelow(files, folder + "\\" + entry.name, path + "\\");
      tree.insert(below.begin(), below.end());
    } else {
      tree[path] = testing::ReadFile(folder + "\\" + entry.name);
    }
  }
  return tree;
}

// Everyone may change the folder and everything below it, explicitly; its
// owner is Administrators (an administrator made it, the list left loose).
FileSecurity LooseAdministrators() {
  FileSecurity security;
  security.owner = kSidAdministrators;
  security.entries = {AccessEntry{true, platform::kInheritToFiles | platform::kInheritToFolders,
                                  platform::kAccessModify, platform::kSidEveryone}};
  return security;
}

// An administrator's file or folder whose own list lets `sid` do `rights`
// to it (and the administrators everything).
FileSecurity AdministratorsLetting(const char* sid, std::uint32_t rights) {
  FileSecurity security;
  security.owner = kSidAdministrators;
  security.entries = {AccessEntry{true, 0, platform::kAccessFull, kSidAdministrators},
                      AccessEntry{true, 0, rights, sid}};
  return security;
}

// Owned by Administrators, protected, and only the administrators may change
// it, but every user may delete or rename what it holds.
FileSecurity DeleteChildForEveryone() {
  FileSecurity security = platform::ProgramFilesSecurity();
  security.entries.push_back(AccessEntry{true, 0, platform::kAccessDeleteChild, platform::kSidEveryone});
  return security;
}

class InstallFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::LoadRegistryFixture("e2e/two_releases");
    ASSERT_TRUE(testing::LayOutProgramFolder(
        files_, "package",
        {{Text(kLibrary) + "\\block.dwg", "block"}, {"Quorin2010.arx", "arx"}, {"readme.txt", "readme"}},
        &root_));
    table_.AddInstallation(2010, kKey2010, root_ + "\\AutoCAD 2010");
    selection_[ReleaseIndex(2010)] = 1;
    elsewhere_ = root_ + "\\elsewhere";
    ASSERT_TRUE(files_.MakeDirectory(elsewhere_));
  }

  InstallOutcome Run(const Text& folder_text, RecordingUi& ui, platform::FileSystem& files) {
    bool pending = false;
    const platform::Platform system{platform::SystemRegistry(), files, platform::SystemProcessList()};
    return RunInstallation(InstallChoices{folder_text, selection_}, &pending, table_, system, ui);
  }
  InstallOutcome Run(const Text& folder_text, RecordingUi& ui) { return Run(folder_text, ui, files_); }

  bool Registered() {
    const platform::RegKey key =
        platform::RegKey::Open(platform::SystemRegistry(), platform::kLocalMachine,
                               Text(kKey2010) + "Applications\\Quorin2010", platform::Access::kRead);
    return key.valid();
  }

  // The security of `path`, "<none>" when it has none to read.
  std::string SecurityOf(const Text& path) {
    FileSecurity security;
    return files_.GetSecurity(path, &security) ? platform::Describe(security) : "<none>";
  }
  // The list of a folder under Program Files, and what a folder and a file
  // below it inherit, written out: Administrators own it; Administrators
  // and SYSTEM full control, Users read and execute, passed on to files and
  // folders; protected from the folder above.
  static std::string ProgramFiles() {
    return "O:S-1-5-32-544 P (A;0x3;0x1f01ff;S-1-5-32-544) (A;0x3;0x1f01ff;S-1-5-18) "
           "(A;0x3;0x1200a9;S-1-5-32-545)";
  }
  static std::string Inherited(bool folder) {
    return folder ? "O:S-1-5-32-544 (A;0x13;0x1f01ff;S-1-5-32-544) (A;0x13;0x1f01ff;S-1-5-18) "
                    "(A;0x13;0x1200a9;S-1-5-32-545)"
                  : "O:S-1-5-32-544 (A;0x10;0x1f01ff;S-1-5-32-544) (A;0x10;0x1f01ff;S-1-5-18) "
                    "(A;0x10;0x1200a9;S-1-5-32-545)";
  }

  Text root_, elsewhere_;
  testing::ProgramFiles files_;
  AcadReleaseTable table_;
  ReleaseSelection selection_{};
};

// Where a row of the table below runs.
enum Runs { kEverywhere, kNotUnderWine, kHostOnly };

TEST_F(InstallFolder, EveryStateOfTheFolderAndWhatTheInstallationDoes) {
  struct Case {
    const char* state;
    // kHostOnly: needs owners and lists, hard links or reparse tags as
    // Windows has them; kNotUnderWine: as Windows makes them too.
    Runs runs;
    // Lays the state out below `parent`, whose "Quorin" is the chosen folder.
    std::function<void(const Text& parent, const Text& chosen, WatchedNodes& files)> arrange;
    InstallOutcome outcome;
    // The boxes shown, the completion box apart (it comes with kCompleted).
    std::function<std::vector<std::string>(const Text& parent, const Text& chosen)> boxes;
    std::function<void(const Text& chosen)> check;
  };
  testing::ProgramFiles& files = files_;
  const auto none = [](const Text&, const Text&) { return std::vector<std::string>{}; };
  const auto nothing = [](const Text&) {};
  const auto untrusted = [](const Text&, const Text& chosen) {
    return std::vector<std::string>{UntrustedBox(chosen)};
  };
  const auto install_protected = [&](const Text& chosen) {
    if (!testing::OnHostBackend()) return;
    EXPECT_EQ(SecurityOf(chosen + "\\Q-Velmarix"), ProgramFiles());
    EXPECT_EQ(SecurityOf(chosen + "\\Q-Velmarix\\Quorin2010.arx"), Inherited(false));
    EXPECT_EQ(SecurityOf(chosen + "\\Q-Velmarix\\" + kLibrary), Inherited(true));
  };
  const auto both_protected = [&](const Text& chosen) {
    if (testing::OnHostBackend()) EXPECT_EQ(SecurityOf(chosen), ProgramFiles());
    install_protected(chosen);
  };
  // An earlier installation's folder, made by whoever `own` says.
  const auto earlier_install = [&](const Text& chosen, const FileSecurity* security) {
    ASSERT_TRUE(files.MakeDirectory(chosen));
    ASSERT_TRUE(files.MakeDirectory(chosen + "\\Q-Velmarix"));
    ASSERT_TRUE(testing::WriteFile(chosen + "\\Q-Velmarix\\Quorin2010.arx", "earlier"));
    ASSERT_TRUE(files.MakeDirectory(chosen + "\\Q-Velmarix\\" + kLibrary));
    if (security == nullptr) return;
    for (const Text& path : {chosen, chosen + "\\Q-Velmarix", chosen + "\\Q-Velmarix\\Quorin2010.arx",
                             chosen + "\\Q-Velmarix\\" + kLibrary}) {
      ASSERT_EQ(files.SetSecurity(path, *security), platform::SecurityResult::kDone);
    }
  };
  // An earlier install of a program that did not protect its folders:
  // everyone may change them, and a user put a file in.
  const auto unprotected_install = [&](const Text& chosen) {
    earlier_install(chosen, nullptr);
    ASSERT_TRUE(testing::WriteFile(chosen + "\\Q-Velmarix\\acad.arx", "a user's"));
    for (const Text& folder : {chosen, chosen + "\\Q-Velmarix", chosen + "\\Q-Velmarix\\" + kLibrary}) {
      ASSERT_TRUE(testing::LetEveryoneChange(folder));
    }
  };
  // The chosen folder of that install, moved aside whole to `aside`.
  const auto moved_aside_whole = [&](const Text& aside) {
    EXPECT_EQ(TreeBelow(files, aside), (Tree{{"Q-Velmarix", "<folder>"},
                                             {"Q-Velmarix\\Quorin2010.arx", "earlier"},
                                             {"Q-Velmarix\\acad.arx", "a user's"},
                                             {std::string("Q-Velmarix\\") + kLibrary, "<folder>"}}));
  };
  // A new protected Q-Velmarix that holds the payload and nothing else.
  const auto payload_alone = [&](const Text& chosen) {
    install_protected(chosen);
    EXPECT_EQ(TreeBelow(files, chosen + "\\Q-Velmarix"),
              (Tree{{"Quorin2010.arx", "arx"},
                    {"readme.txt", "readme"},
                    {kLibrary, "<folder>"},
                    {std::string(kLibrary) + "\\block.dwg", "block"}}));
  };
  // Names anyone could guess for a folder aside.
  const std::vector<Text> kOldNames = {"Quorin.old",  "Quorin.old2", "Quorin.old3",
                                       "Quorin.old4", "Quorin.old5", "Quorin.old6",
                                       "Quorin.old7", "Quorin.old8", "Quorin.old9"};
  const FileSecurity loose = LooseAdministrators();
  const auto parent_of = [](const Text& path) { return ParentOf(path); };
  // The box that tells where an earlier loose install went: the chosen
  // folder moved whole (`chosen_moved`), or its Q-Velmarix, to its one
  // folder aside but those `made_before`.
  const auto moved = [&files](bool chosen_moved, std::vector<Text> made_before = {}) {
    return [&files, chosen_moved, made_before](const Text& parent, const Text& chosen) {
      const Text from = chosen_moved ? chosen : chosen + "\\Q-Velmarix";
      const Text to = chosen_moved ? AsideOf(files, parent, "Quorin", made_before)
                                   : AsideOf(files, chosen, "Q-Velmarix", made_before);
      return std::vector<std::string>{MovedAsideBox(from, to)};
    };
  };
  Text outside_name;  // as the listing shows it

  const Case cases[] = {
      {"new", kEverywhere, [](const Text&, const Text&, WatchedNodes&) {}, InstallOutcome::kCompleted, none,
       both_protected},
      {"made beforehand by another user, empty", kEverywhere,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         ASSERT_TRUE(files.MakeDirectory(chosen));
         ASSERT_TRUE(testing::GiveToAnotherUser(chosen));
       },
       InstallOutcome::kFolderRefused, untrusted,
       [&](const Text& chosen) { EXPECT_FALSE(files.Exists(chosen + "\\Q-Velmarix")); }},
      {"made beforehand by another user, holding Q-Velmarix", kEverywhere,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         earlier_install(chosen, nullptr);
         ASSERT_TRUE(testing::GiveToAnotherUser(chosen));
       },
       InstallOutcome::kFolderRefused, untrusted,
       [&](const Text& chosen) {
         EXPECT_EQ(testing::ReadFile(chosen + "\\Q-Velmarix\\Quorin2010.arx"), "earlier");
         if (testing::OnHostBackend()) EXPECT_NE(SecurityOf(chosen + "\\Q-Velmarix"), ProgramFiles());
       }},
      {"made beforehand by another user, holding other things", kEverywhere,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         ASSERT_TRUE(files.MakeDirectory(chosen));
         ASSERT_TRUE(testing::WriteFile(chosen + "\\notes.txt", "the user's"));
         ASSERT_TRUE(testing::GiveToAnotherUser(chosen));
       },
       InstallOutcome::kFolderRefused, untrusted,
       [&](const Text& chosen) { EXPECT_FALSE(files.Exists(chosen + "\\Q-Velmarix")); }},
      {"an administrator's earlier install with a loose list, a file renamed and rewritten by a user",
       kHostOnly,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         earlier_install(chosen, &loose);
         // Modify lets a user rename an administrator's file and write into
         // it; its owner stays Administrators.
         ASSERT_TRUE(testing::RenameForTest(chosen + "\\Q-Velmarix\\Quorin2010.arx",
                                            chosen + "\\Q-Velmarix\\acad.arx"));
         ASSERT_TRUE(testing::WriteFile(chosen + "\\Q-Velmarix\\acad.arx", "rewritten"));
         ASSERT_TRUE(testing::WriteFile(chosen + "\\Q-Velmarix\\Quorin2010.arx", "earlier"));
       },
       InstallOutcome::kCompleted, moved(true),
       [&](const Text& chosen) {
         both_protected(chosen);
         EXPECT_EQ(testing::ReadFile(chosen + "\\Q-Velmarix\\Quorin2010.arx"), "arx");
         EXPECT_FALSE(files.Exists(chosen + "\\Q-Velmarix\\acad.arx"));
         // The earlier tree is beside it, whole, and nothing was deleted.
         const Text aside = AsideOf(files, parent_of(chosen), "Quorin");
         EXPECT_EQ(testing::ReadFile(aside + "\\Q-Velmarix\\acad.arx"), "rewritten");
         EXPECT_EQ(testing::ReadFile(aside + "\\Q-Velmarix\\Quorin2010.arx"), "earlier");
         EXPECT_TRUE(files.Exists(aside + "\\Q-Velmarix\\" + kLibrary));
         EXPECT_EQ(SecurityOf(aside), platform::Describe(loose));
       }},
      {"a trusted folder holding an earlier install folder with a loose list", kHostOnly,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         earlier_install(chosen, &loose);
         ASSERT_EQ(files.SetSecurity(chosen, platform::ProgramFilesSecurity()),
                   platform::SecurityResult::kDone);
         ASSERT_TRUE(testing::WriteFile(chosen + "\\Q-Velmarix\\acad.arx", "a user's"));
       },
       InstallOutcome::kCompleted, moved(false),
       [&](const Text& chosen) {
         both_protected(chosen);
         EXPECT_FALSE(files.Exists(chosen + "\\Q-Velmarix\\acad.arx"));
         const Text aside = AsideOf(files, chosen, "Q-Velmarix");
         EXPECT_EQ(testing::ReadFile(aside + "\\acad.arx"), "a user's");
         EXPECT_EQ(testing::ReadFile(aside + "\\Quorin2010.arx"), "earlier");
       }},
      {"an earlier loose install that cannot be moved aside (held open)", kHostOnly,
       [&](const Text&, const Text& chosen, WatchedNodes& watched) {
         earlier_install(chosen, &loose);
         watched.refuse_rename_of = "Quorin";
       },
       InstallOutcome::kFolderRefused, untrusted,
       [&](const Text& chosen) {
         EXPECT_EQ(SecurityOf(chosen), platform::Describe(loose));
         EXPECT_EQ(testing::ReadFile(chosen + "\\Q-Velmarix\\Quorin2010.arx"), "earlier");
         EXPECT_EQ(NamesStartingWith(files, parent_of(chosen), "Quorin.old"), std::vector<Text>());
       }},
      {"an administrator's folder with a loose list, holding other things", kHostOnly,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         earlier_install(chosen, &loose);
         ASSERT_TRUE(testing::WriteFile(chosen + "\\notes.txt", "x"));
       },
       InstallOutcome::kFolderRefused, untrusted,
       [&](const Text& chosen) { EXPECT_EQ(SecurityOf(chosen), platform::Describe(loose)); }},
      {"an administrator's loose folder that cannot be listed", kHostOnly,
       [&](const Text&, const Text& chosen, WatchedNodes& watched) {
         ASSERT_TRUE(files.MakeDirectory(chosen));
         ASSERT_EQ(files.SetSecurity(chosen, loose), platform::SecurityResult::kDone);
         watched.refuse_listing_of = "Quorin";
       },
       InstallOutcome::kFolderRefused, untrusted, nothing},
      {"an earlier install made before the folders were protected (everyone may change them)", kEverywhere,
       [&](const Text&, const Text& chosen, WatchedNodes&) { unprotected_install(chosen); },
       InstallOutcome::kCompleted, moved(true),
       [&](const Text& chosen) {
         both_protected(chosen);
         EXPECT_FALSE(files.Exists(chosen + "\\Q-Velmarix\\acad.arx"));
         moved_aside_whole(AsideOf(files, parent_of(chosen), "Quorin"));
       }},
      {"an unprotected earlier install, the names Quorin.old to Quorin.old9 made beforehand by a user",
       kEverywhere,
       [&](const Text& parent, const Text& chosen, WatchedNodes&) {
         unprotected_install(chosen);
         for (const Text& name : kOldNames) {
           ASSERT_TRUE(files.MakeDirectory(parent + "\\" + name));
           ASSERT_TRUE(testing::WriteFile(parent + "\\" + name + "\\mine.txt", name.bytes()));
         }
       },
       InstallOutcome::kCompleted, moved(true, kOldNames),
       [&](const Text& chosen) {
         both_protected(chosen);
         const Text parent = parent_of(chosen);
         moved_aside_whole(AsideOf(files, parent, "Quorin", kOldNames));
         for (const Text& name : kOldNames) {
           EXPECT_EQ(TreeBelow(files, parent + "\\" + name), (Tree{{"mine.txt", name.bytes()}}))
               << name.bytes();
         }
       }},
      {"an unprotected earlier install whose first name aside is taken", kEverywhere,
       [&](const Text& parent, const Text& chosen, WatchedNodes& watched) {
         unprotected_install(chosen);
         watched.numbers = {0x1234abcd, 0x0badf00d};
         ASSERT_TRUE(files.MakeDirectory(parent + "\\Quorin.old-1234abcd"));
         ASSERT_TRUE(testing::WriteFile(parent + "\\Quorin.old-1234abcd\\mine.txt", "mine"));
       },
       InstallOutcome::kCompleted, moved(true, std::vector<Text>{"Quorin.old-1234abcd"}),
       [&](const Text& chosen) {
         both_protected(chosen);
         const Text parent = parent_of(chosen);
         EXPECT_EQ(AsideOf(files, parent, "Quorin", {"Quorin.old-1234abcd"}),
                   parent + "\\Quorin.old-0badf00d");
         moved_aside_whole(parent + "\\Quorin.old-0badf00d");
         EXPECT_EQ(TreeBelow(files, parent + "\\Quorin.old-1234abcd"), (Tree{{"mine.txt", "mine"}}));
       }},
      {"an unprotected earlier install, the generator answering a taken name again and again", kEverywhere,
       [&](const Text& parent, const Text& chosen, WatchedNodes& watched) {
         unprotected_install(chosen);
         watched.numbers.assign(100, 0x1234abcd);
         ASSERT_TRUE(files.MakeDirectory(parent + "\\Quorin.old-1234abcd"));
       },
       InstallOutcome::kFolderRefused, untrusted,
       [&](const Text& chosen) {
         EXPECT_EQ(testing::ReadFile(chosen + "\\Q-Velmarix\\acad.arx"), "a user's");
         EXPECT_EQ(testing::ReadFile(chosen + "\\Q-Velmarix\\Quorin2010.arx"), "earlier");
         EXPECT_EQ(NamesStartingWith(files, parent_of(chosen), "Quorin.old"),
                   std::vector<Text>{"Quorin.old-1234abcd"});
       }},
      {"a trusted Q-Velmarix holding an administrator's file that Users may write", kHostOnly,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         earlier_install(chosen, nullptr);
         ASSERT_TRUE(testing::WriteFile(chosen + "\\Q-Velmarix\\acad.arx", "a user's"));
         ASSERT_EQ(files.SetSecurity(chosen + "\\Q-Velmarix\\acad.arx",
                                     AdministratorsLetting(platform::kSidUsers, platform::kAccessWriteData)),
                   platform::SecurityResult::kDone);
       },
       InstallOutcome::kCompleted, moved(false),
       [&](const Text& chosen) {
         payload_alone(chosen);
         const Text aside = AsideOf(files, chosen, "Q-Velmarix");
         EXPECT_EQ(TreeBelow(files, aside),
                   (Tree{{"Quorin2010.arx", "earlier"}, {"acad.arx", "a user's"}, {kLibrary, "<folder>"}}));
         // Moved as it was: nothing in it is given the list.
         EXPECT_EQ(SecurityOf(aside + "\\acad.arx"), platform::Describe(AdministratorsLetting(
                                                         platform::kSidUsers, platform::kAccessWriteData)));
       }},
      {"a trusted Q-Velmarix holding, deeper down, an administrator's folder that others may add to",
       kHostOnly,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         earlier_install(chosen, nullptr);
         const Text inner = chosen + "\\Q-Velmarix\\" + kLibrary + "\\inner";
         ASSERT_TRUE(files.MakeDirectory(inner));
         ASSERT_TRUE(testing::WriteFile(inner + "\\old.dwg", "old"));
         ASSERT_EQ(files.SetSecurity(inner, AdministratorsLetting(platform::kSidAuthenticatedUsers,
                                                                  platform::kAccessAppendData)),
                   platform::SecurityResult::kDone);
       },
       InstallOutcome::kCompleted, moved(false),
       [&](const Text& chosen) {
         payload_alone(chosen);
         const std::string inner = std::string(kLibrary) + "\\inner";
         EXPECT_EQ(TreeBelow(files, AsideOf(files, chosen, "Q-Velmarix")),
                   (Tree{{"Quorin2010.arx", "earlier"},
                         {kLibrary, "<folder>"},
                         {inner, "<folder>"},
                         {inner + "\\old.dwg", "old"}}));
       }},
      {"a trusted folder whose list lets others delete what it holds", kHostOnly,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         earlier_install(chosen, nullptr);
         ASSERT_EQ(files.SetSecurity(chosen, DeleteChildForEveryone()), platform::SecurityResult::kDone);
       },
       InstallOutcome::kFolderRefused, untrusted,
       [&](const Text& chosen) {
         EXPECT_EQ(testing::ReadFile(chosen + "\\Q-Velmarix\\Quorin2010.arx"), "earlier");
         EXPECT_NE(SecurityOf(chosen + "\\Q-Velmarix"), ProgramFiles());
       }},
      {"a trusted folder holding other things is used as it is", kEverywhere,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         ASSERT_TRUE(files.MakeDirectory(chosen));
         ASSERT_TRUE(testing::WriteFile(chosen + "\\notes.txt", "x"));
       },
       InstallOutcome::kCompleted, none,
       [&](const Text& chosen) {
         EXPECT_EQ(testing::ReadFile(chosen + "\\notes.txt"), "x");
         if (!testing::OnHostBackend()) return;
         EXPECT_NE(SecurityOf(chosen), ProgramFiles()) << "changed";
         EXPECT_EQ(SecurityOf(chosen + "\\Q-Velmarix"), ProgramFiles());
       }},
      {"kept from an earlier protected install (a second install)", kEverywhere,
       [&](const Text&, const Text& chosen, WatchedNodes& watched) {
         RecordingUi first;
         ASSERT_EQ(Run(chosen, first, watched), InstallOutcome::kCompleted);
       },
       InstallOutcome::kCompleted, none,
       [&](const Text& chosen) {
         // Its files get the list they inherit again, not the folder's own.
         both_protected(chosen);
         EXPECT_EQ(NamesStartingWith(files, parent_of(chosen), "Quorin.old"), std::vector<Text>());
         EXPECT_EQ(NamesStartingWith(files, chosen, "Q-Velmarix.old"), std::vector<Text>());
       }},
      {"a folder above it made by another user", kEverywhere,
       [&](const Text& parent, const Text&, WatchedNodes&) {
         ASSERT_TRUE(testing::GiveToAnotherUser(parent));
       },
       InstallOutcome::kFolderRefused,
       [](const Text& parent, const Text&) { return std::vector<std::string>{UntrustedBox(parent)}; },
       [&](const Text& chosen) { EXPECT_FALSE(files.Exists(chosen)); }},
      {"a folder above it whose children anyone may delete", kHostOnly,
       [&](const Text& parent, const Text& chosen, WatchedNodes&) {
         ASSERT_TRUE(files.MakeDirectory(chosen));
         ASSERT_EQ(files.SetSecurity(parent, DeleteChildForEveryone()), platform::SecurityResult::kDone);
       },
       InstallOutcome::kFolderRefused,
       [](const Text& parent, const Text&) { return std::vector<std::string>{UntrustedBox(parent)}; },
       [&](const Text& chosen) { EXPECT_FALSE(files.Exists(chosen + "\\Q-Velmarix")); }},
      {"a folder above it without a list (a NULL list grants everyone everything)", kHostOnly,
       [&](const Text& parent, const Text&, WatchedNodes&) {
         FileSecurity no_list;
         no_list.owner = kSidAdministrators;
         no_list.grants_unread = true;
         ASSERT_EQ(files.SetSecurity(parent, no_list), platform::SecurityResult::kDone);
       },
       InstallOutcome::kFolderRefused,
       [](const Text& parent, const Text&) { return std::vector<std::string>{UntrustedBox(parent)}; },
       [&](const Text& chosen) { EXPECT_FALSE(files.Exists(chosen)); }},
      {"a folder above it with an allow entry of a kind not read (callback, object)", kHostOnly,
       [&](const Text& parent, const Text&, WatchedNodes&) {
         FileSecurity unread = platform::ProgramFilesSecurity();
         unread.grants_unread = true;
         ASSERT_EQ(files.SetSecurity(parent, unread), platform::SecurityResult::kDone);
       },
       InstallOutcome::kFolderRefused,
       [](const Text& parent, const Text&) { return std::vector<std::string>{UntrustedBox(parent)}; },
       [&](const Text& chosen) { EXPECT_FALSE(files.Exists(chosen)); }},
      {"a folder above it that is missing", kEverywhere,
       [](const Text& parent, const Text&, WatchedNodes&) { (void)parent; }, InstallOutcome::kFolderRefused,
       [](const Text&, const Text& chosen) { return std::vector<std::string>{NotMadeBox(chosen)}; }, nothing},
      {"a file as the folder above it", kEverywhere,
       [&](const Text& parent, const Text&, WatchedNodes&) {
         ASSERT_TRUE(testing::RenameForTest(parent, parent + " moved"));
         ASSERT_TRUE(testing::WriteFile(parent, "a file"));
       },
       InstallOutcome::kFolderRefused,
       [](const Text&, const Text& chosen) { return std::vector<std::string>{NotMadeBox(chosen)}; },
       [&](const Text& chosen) { EXPECT_EQ(testing::ReadFile(parent_of(chosen)), "a file"); }},
      {"a file", kEverywhere,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         ASSERT_TRUE(testing::WriteFile(chosen, "a file"));
       },
       InstallOutcome::kFolderRefused,
       [](const Text&, const Text& chosen) { return std::vector<std::string>{NotMadeBox(chosen)}; },
       [&](const Text& chosen) { EXPECT_EQ(testing::ReadFile(chosen), "a file"); }},
      {"a Q-Velmarix of another user", kEverywhere,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         earlier_install(chosen, nullptr);
         ASSERT_TRUE(testing::GiveToAnotherUser(chosen + "\\Q-Velmarix"));
       },
       InstallOutcome::kFolderRefused,
       [](const Text&, const Text& chosen) {
         return std::vector<std::string>{UntrustedBox(chosen + "\\Q-Velmarix")};
       },
       [&](const Text& chosen) {
         EXPECT_EQ(testing::ReadFile(chosen + "\\Q-Velmarix\\Quorin2010.arx"), "earlier");
       }},
      {"a file of another user in Q-Velmarix", kEverywhere,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         earlier_install(chosen, nullptr);
         ASSERT_TRUE(testing::WriteFile(chosen + "\\Q-Velmarix\\" + kLibrary + "\\theirs.dll", "x"));
         ASSERT_TRUE(testing::GiveToAnotherUser(chosen + "\\Q-Velmarix\\" + kLibrary + "\\theirs.dll"));
       },
       InstallOutcome::kFolderRefused,
       [](const Text&, const Text& chosen) {
         return std::vector<std::string>{UntrustedBox(chosen + "\\Q-Velmarix\\" + kLibrary + "\\theirs.dll")};
       },
       [&](const Text& chosen) {
         if (testing::OnHostBackend()) EXPECT_NE(SecurityOf(chosen + "\\Q-Velmarix"), ProgramFiles());
       }},
      {"a hard-linked file in Q-Velmarix", kNotUnderWine,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         earlier_install(chosen, nullptr);
         ASSERT_TRUE(testing::WriteFile(elsewhere_ + "\\hosts", "elsewhere"));
         ASSERT_TRUE(testing::MakeHardLink(chosen + "\\Q-Velmarix\\readme.txt", elsewhere_ + "\\hosts"));
       },
       InstallOutcome::kFolderRefused,
       [](const Text&, const Text& chosen) {
         return std::vector<std::string>{UntrustedBox(chosen + "\\Q-Velmarix\\readme.txt")};
       },
       [&](const Text& chosen) {
         EXPECT_NE(SecurityOf(elsewhere_ + "\\hosts"), Inherited(false));
         EXPECT_NE(SecurityOf(chosen + "\\Q-Velmarix"), ProgramFiles());
       }},
      {"a name the code page lacks in Q-Velmarix", kEverywhere,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         earlier_install(chosen, nullptr);
         outside_name = testing::MakeFileNamedOutsideCp936(chosen + "\\Q-Velmarix", "x");
         ASSERT_FALSE(outside_name.empty());
       },
       InstallOutcome::kFolderRefused,
       [&](const Text&, const Text& chosen) {
         return std::vector<std::string>{UntrustedBox(chosen + "\\Q-Velmarix\\" + outside_name)};
       },
       nothing},
      {"a child that refuses its list", kHostOnly,
       [&](const Text&, const Text& chosen, WatchedNodes& watched) {
         earlier_install(chosen, nullptr);
         watched.refuse_list_of = kLibrary;
       },
       InstallOutcome::kFolderRefused,
       [](const Text&, const Text& chosen) {
         return std::vector<std::string>{UntrustedBox(chosen + "\\Q-Velmarix\\" + kLibrary)};
       },
       [&](const Text& chosen) {
         // Written before it: the install folder itself stays protected.
         EXPECT_EQ(SecurityOf(chosen + "\\Q-Velmarix"), ProgramFiles());
       }},
      {"a junction swapped in during the walk", kHostOnly,
       [&](const Text&, const Text& chosen, WatchedNodes& watched) {
         earlier_install(chosen, nullptr);
         ASSERT_TRUE(files.MakeDirectory(chosen + "\\Q-Velmarix\\" + kLibrary + "\\inner"));
         ASSERT_TRUE(testing::WriteFile(chosen + "\\Q-Velmarix\\" + kLibrary + "\\inner\\x.dwg", "x"));
         ASSERT_TRUE(testing::WriteFile(elsewhere_ + "\\x.dwg", "elsewhere"));
         // Once the walk holds "inner", it is renamed away and a link to
         // elsewhere put in its place.
         const Text inner = chosen + "\\Q-Velmarix\\" + kLibrary + "\\inner";
         watched.hook_after_open = "inner";
         watched.hook = [&, inner] {
           ASSERT_TRUE(testing::RenameForTest(inner, inner + ".old"));
           ASSERT_TRUE(testing::MakeLink(inner, elsewhere_));
         };
       },
       InstallOutcome::kFolderRefused,
       [](const Text&, const Text& chosen) {
         return std::vector<std::string>{LinkBox(chosen + "\\Q-Velmarix\\" + kLibrary + "\\inner")};
       },
       [&](const Text& chosen) {
         // The walk went on in the folder it had opened, never through the link.
         EXPECT_NE(SecurityOf(elsewhere_), ProgramFiles());
         EXPECT_NE(SecurityOf(elsewhere_ + "\\x.dwg"), Inherited(false));
         (void)chosen;
       }},
      {"a junction", kEverywhere,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         ASSERT_TRUE(testing::MakeLink(chosen, elsewhere_));
       },
       InstallOutcome::kFolderRefused,
       [](const Text&, const Text& chosen) { return std::vector<std::string>{LinkBox(chosen)}; }, nothing},
      {"a junction as its sub-folder", kEverywhere,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         ASSERT_TRUE(files.MakeDirectory(chosen));
         ASSERT_TRUE(testing::MakeLink(chosen + "\\Q-Velmarix", elsewhere_));
       },
       InstallOutcome::kFolderRefused,
       [](const Text&, const Text& chosen) {
         return std::vector<std::string>{LinkBox(chosen + "\\Q-Velmarix")};
       },
       nothing},
      {"a junction inside its sub-folder", kEverywhere,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         ASSERT_TRUE(files.MakeDirectory(chosen));
         ASSERT_TRUE(files.MakeDirectory(chosen + "\\Q-Velmarix"));
         ASSERT_TRUE(testing::MakeLink(chosen + "\\Q-Velmarix\\" + kLibrary, elsewhere_));
       },
       InstallOutcome::kFolderRefused,
       [](const Text&, const Text& chosen) {
         return std::vector<std::string>{LinkBox(chosen + "\\Q-Velmarix\\" + kLibrary)};
       },
       [&](const Text& chosen) {
         if (testing::OnHostBackend()) EXPECT_NE(SecurityOf(chosen + "\\Q-Velmarix"), ProgramFiles());
       }},
      {"a symbolic link to a file", kNotUnderWine,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         ASSERT_TRUE(testing::WriteFile(elsewhere_ + "\\file", "x"));
         ASSERT_TRUE(testing::MakeLink(chosen, elsewhere_ + "\\file"));
       },
       InstallOutcome::kFolderRefused,
       [](const Text&, const Text& chosen) { return std::vector<std::string>{LinkBox(chosen)}; }, nothing},
      {"a synchronised folder (a reparse point that is no link)", kHostOnly,
       [&](const Text&, const Text& chosen, WatchedNodes&) {
         ASSERT_TRUE(files.MakeDirectory(chosen));
         testing::MarkReparsePoint(chosen, platform::kReparseTagCloud);
       },
       InstallOutcome::kCompleted, none,
       [&](const Text& chosen) { EXPECT_EQ(SecurityOf(chosen + "\\Q-Velmarix"), ProgramFiles()); }},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    if (c.runs == kHostOnly && !testing::OnHostBackend()) continue;
    if (c.runs == kNotUnderWine && testing::UnderWine()) continue;
    testing::LoadRegistryFixture("e2e/two_releases");
    table_.installFolder = Text();
    const Text scratch = testing::MakeScratchFolder();
    // A level of its own above the chosen folder, which rows may change; the
    // missing-level row leaves it out.
    const Text parent = scratch + "\\above";
    if (std::string(c.state) != "a folder above it that is missing") ASSERT_TRUE(files.MakeDirectory(parent));
    const Text chosen = parent + "\\Quorin";
    WatchedNodes watched(files_);
    c.arrange(parent, chosen, watched);
    if (HasFatalFailure()) return;
    const std::string elsewhere_before = SecurityOf(elsewhere_);
    RecordingUi ui;
    EXPECT_EQ(Run(chosen, ui, watched), c.outcome);
    std::vector<std::string> boxes = c.boxes(parent, chosen);
    if (c.outcome == InstallOutcome::kCompleted) boxes.push_back(DoneBox());
    EXPECT_EQ(ui.Boxes(), boxes);
    EXPECT_EQ(ui.bar_shown(), c.outcome == InstallOutcome::kCompleted);
    if (c.outcome == InstallOutcome::kFolderRefused) {
      // A refusal registers and copies nothing.
      EXPECT_FALSE(Registered());
      EXPECT_TRUE(table_.installFolder.empty());
      EXPECT_NE(testing::ReadFile(chosen + "\\Q-Velmarix\\Quorin2010.arx"), "arx");
    } else {
      EXPECT_TRUE(Registered());
      EXPECT_EQ(testing::ReadFile(chosen + "\\Q-Velmarix\\Quorin2010.arx"), "arx");
    }
    EXPECT_EQ(SecurityOf(elsewhere_), elsewhere_before) << "a link was followed";
    c.check(chosen);
  }
}

#ifndef _WIN32
// The security privileges are enabled once for a whole installation, not
// once per object.
TEST_F(InstallFolder, ThePrivilegesAreEnabledOncePerRun) {
  const Text chosen = root_ + "\\Quorin";
  ASSERT_TRUE(files_.MakeDirectory(chosen));
  ASSERT_TRUE(files_.MakeDirectory(chosen + "\\Q-Velmarix"));
  for (const char* name : {"a.arx", "b.arx", "c.arx"}) {
    ASSERT_TRUE(testing::WriteFile(chosen + "\\Q-Velmarix\\" + name, "x"));
  }
  const int before = platform::HostSystemFileSystem().SecurityPrivilegeEnables();
  RecordingUi ui;
  ASSERT_EQ(Run(chosen, ui), InstallOutcome::kCompleted);
  EXPECT_EQ(platform::HostSystemFileSystem().SecurityPrivilegeEnables() - before, 1);
  EXPECT_EQ(platform::HostSystemFileSystem().OpenNodeCount(), 0u);
}
#endif

// Every level the folder picker makes has the Program Files list from its
// first moment, and the installation takes it as its own.
TEST_F(InstallFolder, LevelsThePickerMadeAreProtectedAndTaken) {
  const Text typed = root_ + "\\A\\B";
  ASSERT_EQ(WalkFolderPath(typed, true, files_), kPathUsable);
  if (testing::OnHostBackend()) {
    EXPECT_EQ(SecurityOf(root_ + "\\A"), ProgramFiles());
    EXPECT_EQ(SecurityOf(typed), ProgramFiles());
  }
  RecordingUi ui;
  EXPECT_EQ(Run(typed, ui), InstallOutcome::kCompleted);
  EXPECT_EQ(ui.Boxes(), std::vector<std::string>{DoneBox()});
  EXPECT_EQ(testing::ReadFile(typed + "\\Q-Velmarix\\Quorin2010.arx"), "arx");
}

// A drive's root is never made the add-in's: only its "Q-Velmarix" is.
TEST_F(InstallFolder, ADriveRootKeepsItsListAndOnlyTheSubfolderIsProtected) {
  const testing::ScratchDrive scratch_drive(root_);
  const Text drive = scratch_drive.drive();
  if (drive.empty()) GTEST_SKIP() << "no drive letter can be made here";
  const std::string before = SecurityOf(drive + "\\");
  RecordingUi ui;
  ASSERT_EQ(Run(drive + "\\", ui), InstallOutcome::kCompleted) << ui.shown().size();
  EXPECT_EQ(ui.Boxes(), std::vector<std::string>{DoneBox()});
  EXPECT_EQ(testing::ReadFile(root_ + "\\Q-Velmarix\\Quorin2010.arx"), "arx");
  if (testing::OnHostBackend()) {
    EXPECT_EQ(SecurityOf(drive + "\\"), before);
    EXPECT_EQ(SecurityOf(drive + "\\Q-Velmarix"), ProgramFiles());
  }
}

#ifndef _WIN32
// FAT, or a share the program cannot change: nothing keeps other users out,
// so the user is asked, and only Yes installs; links are still refused,
// before the question. (Wine's drives all report permissions.)
TEST_F(InstallFolder, ADriveWithoutPermissionsIsUsedOnlyWhenTheUserSaysYes) {
  testing::ScratchDrive scratch_drive(root_);
  const Text drive = scratch_drive.drive();
  ASSERT_FALSE(drive.empty());
  scratch_drive.KeepNoPermissions();
  const Text installed = drive + "\\Quorin\\Q-Velmarix";
  const std::string question =
      "yn " + Box(testing::kSetupTitle, WithPath(testing::kUnprotectedFolderFormat, installed));

  RecordingUi declined({BoxAnswer::kNo});
  EXPECT_EQ(Run(drive + "\\Quorin", declined), InstallOutcome::kFolderRefused);
  EXPECT_EQ(declined.Boxes(), std::vector<std::string>{question});
  EXPECT_FALSE(files_.Exists(drive + "\\Quorin"));
  EXPECT_FALSE(Registered());

  RecordingUi ui({BoxAnswer::kYes});
  ASSERT_EQ(Run(drive + "\\Quorin", ui), InstallOutcome::kCompleted);
  EXPECT_EQ(ui.Boxes(), (std::vector<std::string>{question, DoneBox()}));
  EXPECT_EQ(testing::ReadFile(installed + "\\Quorin2010.arx"), "arx");
  EXPECT_EQ(SecurityOf(installed), "<none>");

  // A link as the chosen folder, as its install folder or anywhere in that.
  ASSERT_TRUE(testing::MakeLink(drive + "\\Linked", elsewhere_));
  ASSERT_TRUE(files_.MakeDirectory(drive + "\\Holder"));
  ASSERT_TRUE(testing::MakeLink(drive + "\\Holder\\Q-Velmarix", elsewhere_));
  ASSERT_TRUE(testing::MakeLink(installed + "\\" + kLibrary + "\\inner", elsewhere_));
  for (const Text& link :
       {drive + "\\Linked", drive + "\\Holder\\Q-Velmarix", installed + "\\" + kLibrary + "\\inner"}) {
    SCOPED_TRACE(link.bytes());
    const Text chosen = link.Left(link.Find("\\", 3) == Text::npos ? link.size() : link.Find("\\", 3));
    RecordingUi linked;
    EXPECT_EQ(Run(chosen, linked), InstallOutcome::kFolderRefused);
    EXPECT_EQ(linked.Boxes(), std::vector<std::string>{LinkBox(link)});
  }
}

// Windows' list of installed programs runs its uninstall command elevated:
// on a drive where every user may replace Uninstall.exe the installation
// goes on, as the user said, but enters nothing into that list.
TEST_F(InstallFolder, ADriveWithoutPermissionsGetsNoEntryInTheListOfInstalledPrograms) {
  ASSERT_TRUE(testing::WriteFile(root_ + "\\package\\Data\\Uninstall.exe", "uninstaller"));
  testing::ScratchDrive scratch_drive(root_);
  const Text drive = scratch_drive.drive();
  ASSERT_FALSE(drive.empty());
  const auto entry_written = [] {
    return platform::RegKey::Open(platform::SystemRegistry(), platform::kLocalMachine,
                                  "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorin",
                                  platform::Access::kRead)
        .valid();
  };
  // The same payload on a drive that keeps permissions gets its entry.
  RecordingUi kept;
  ASSERT_EQ(Run(drive + "\\Kept", kept), InstallOutcome::kCompleted);
  EXPECT_TRUE(entry_written());

  testing::LoadRegistryFixture("e2e/two_releases");
  scratch_drive.KeepNoPermissions();
  RecordingUi ui({BoxAnswer::kYes});
  ASSERT_EQ(Run(drive + "\\Quorin", ui), InstallOutcome::kCompleted);
  EXPECT_EQ(testing::ReadFile(drive + "\\Quorin\\Q-Velmarix\\Uninstall.exe"), "uninstaller");
  EXPECT_TRUE(Registered());
  EXPECT_FALSE(entry_written());
}
#endif

// Folder texts as the install command reads them, as Win32 reads a path:
// the folder it installs below, or refused with the folder picker's
// invalid-folder box before anything is made.
TEST(FolderTexts, ReadAsWin32ReadsThemOrRefusedWhereTheyCouldNameAnotherFolder) {
  struct Row {
    const char* typed;
    const char* read;  // null: refused
  };
  const Row rows[] = {
      {"C:\\", "C:\\"},
      {"C:", "C:\\"},  // the drive's root, as the install command has always made it
      {"C:\\Quorin", "C:\\Quorin"},
      {"C:\\Quorin\\", "C:\\Quorin"},
      {"D:\\Tools\\\\", "D:\\Tools"},  // one trailing backslash goes, then the empty level
      {"C:\\a\\\\b", "C:\\a\\b"},
      {"C:/Tools", "C:\\Tools"},
      {"C:/Tools/", "C:\\Tools"},
      {"C:\\a\\.\\b", "C:\\a\\b"},
      {"C:\\.", "C:\\"},
      {"C:\\ Quorin", "C:\\ Quorin"},  // Windows keeps a leading blank or dot
      {"C:\\.config\\Quorin", "C:\\.config\\Quorin"},
      {"\\\\server\\share", "\\\\server\\share\\"},
      {"\\\\server\\share\\Quorin\\", "\\\\server\\share\\Quorin"},
      {"//server/share/Quorin", "\\\\server\\share\\Quorin"},
      {"D:\\\x81\x5C", "D:\\\x81\x5C"},  // 乗 ends in 0x5C and stays whole
      {"D:\\\xD0\xC2\xBD\xA8\xCE\xC4\xBC\xFE\xBC\xD0", "D:\\\xD0\xC2\xBD\xA8\xCE\xC4\xBC\xFE\xBC\xD0"},
      // Relative to a current folder, or to a drive's.
      {"", nullptr},
      {"Quorin", nullptr},
      {"\\Quorin", nullptr},
      {"C:Quorin", nullptr},
      {"1:\\Quorin", nullptr},
      {"\\\\server", nullptr},
      {"\\\\server\\", nullptr},
      {"\\\\\\share", nullptr},
      {"C:\\a\\..\\b", nullptr},
      {"C:\\..", nullptr},
      // Windows would use another name than the one checked.
      {"C:\\Quorin.", nullptr},
      {"C:\\Quorin ", nullptr},
      {"C:\\Quorin.\\", nullptr},
      {"C:\\a.\\Quorin", nullptr},
      {"C:\\...", nullptr},
      // Names Windows forbids, and a list split or expanded.
      {"C:\\a*b", nullptr},
      {"C:\\a?b", nullptr},
      {"C:\\a\"b", nullptr},
      {"C:\\a<b", nullptr},
      {"C:\\a>b", nullptr},
      {"C:\\a|b", nullptr},
      {"C:\\a:b", nullptr},
      {"C:\\a\tb", nullptr},
      {"C:\\a;b", nullptr},
      {"C:\\%WINDIR%", nullptr},
      {"\\\\serv;er\\share\\x", nullptr},
      {"\\\\server\\sh;are", nullptr},
      {"\\\\server\\sh%are\\x", nullptr},
      {"\\\\%SERVER%\\share", nullptr},
      {"\\\\?\\C:\\Quorin", nullptr},
      {"\\\\.\\C:\\Quorin", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    FolderPath folder;
    ASSERT_EQ(ReadFolderText(row.typed, &folder), row.read != nullptr);
    if (row.read != nullptr) EXPECT_EQ(folder.ToText(), row.read);
  }
}

// A text whose folder Windows would name otherwise (a trailing dot or
// blank: "C:\\Quorin." is made as "Quorin." but copied into "C:\\Quorin"),
// or that would split or expand the trusted paths (in a share's name too),
// is refused before anything is made, whatever is there already.
TEST(FolderTexts, TheInstallCommandRefusesWhatThePickerRefusesWithNothingMade) {
  testing::LoadRegistryFixture("e2e/two_releases");
  const Text scratch = testing::MakeScratchFolder();
  testing::ProgramFiles files(scratch + "\\SetUp.exe");
  AcadReleaseTable table;
  ReleaseSelection selection{};
  selection[ReleaseIndex(2010)] = 1;
  std::vector<Text> texts = {"\\\\serv;er\\share\\Quorin", "\\\\server\\sh%are\\Quorin"};
  for (const char* typed : {"a;b", "Quorin.", "Quorin ", "Quorin.\\", "%TEMP%"}) {
    texts.push_back(scratch + "\\" + typed);
  }
  for (const Text& text : texts) {
    SCOPED_TRACE(text.bytes());
    bool pending = false;
    RecordingUi ui;
    const platform::Platform system{platform::SystemRegistry(), files, platform::SystemProcessList()};
    EXPECT_EQ(RunInstallation(InstallChoices{text, selection}, &pending, table, system, ui),
              InstallOutcome::kInvalidFolderText);
    EXPECT_TRUE(ui.shown().empty());
    if (text.Left(2) != "\\\\") EXPECT_FALSE(files.Exists(text));  // a share is not looked up
    EXPECT_FALSE(files.Exists(scratch + "\\a"));
    EXPECT_FALSE(files.Exists(scratch + "\\Quorin"));
    EXPECT_TRUE(table.installFolder.empty());
  }
}

// Who may be trusted with the install folder, and which entries of a list
// let someone else replace it.
TEST(TrustedFolders, OwnersAndEntriesThatLetOthersReplaceIt) {
  const std::string me = "S-1-5-21-1-2-3-500";
  for (const char* sid :
       {platform::kSidAdministrators, platform::kSidSystem, platform::kSidTrustedInstaller}) {
    EXPECT_TRUE(IsTrustedAccount(sid, me)) << sid;
  }
  EXPECT_TRUE(IsTrustedAccount(me, me));
  for (const char* sid : {kUser, platform::kSidUsers, platform::kSidAuthenticatedUsers,
                          platform::kSidEveryone, "S-1-5-7", ""}) {
    EXPECT_FALSE(IsTrustedAccount(sid, me)) << sid;
  }

  const std::uint32_t replace = platform::kAccessDelete | platform::kAccessWriteDac |
                                platform::kAccessWriteOwner | platform::kAccessGenericAll;
  const std::uint32_t below = platform::kInheritToFiles | platform::kInheritToFolders;
  struct Row {
    AccessEntry entry;
    bool loose;
  } rows[] = {
      {{true, 0, platform::kAccessModify, platform::kSidAuthenticatedUsers}, true},  // holds DELETE
      {{true, below, platform::kAccessWriteDac, kUser}, true},
      {{true, 0, platform::kAccessWriteOwner, platform::kSidEveryone}, true},
      {{true, 0, platform::kAccessGenericAll, platform::kSidUsers}, true},
      {{true, below | platform::kInheritOnly, platform::kAccessModify, platform::kSidAuthenticatedUsers},
       false},
      {{true, below, platform::kAccessReadExecute, platform::kSidUsers}, false},
      {{true, 0, 0x4 /* add a folder */, platform::kSidAuthenticatedUsers}, false},
      {{false, 0, platform::kAccessFull, platform::kSidEveryone}, false},
      {{true, 0, platform::kAccessFull, platform::kSidCreatorOwner}, false},
      {{true, 0, platform::kAccessFull, platform::kSidAdministrators}, false},
      {{true, 0, platform::kAccessFull, me}, false},
  };
  for (const Row& row : rows) {
    FileSecurity security;
    security.entries = {row.entry};
    EXPECT_EQ(GrantsOthers(security, replace, me), row.loose) << platform::Describe(security);
  }
  // A list with rights that could not be read grants them all, whatever
  // the entries it could read say.
  FileSecurity unread = platform::ProgramFilesSecurity();
  unread.grants_unread = true;
  EXPECT_TRUE(GrantsOthers(unread, replace, me));
  unread.entries.clear();
  EXPECT_TRUE(GrantsOthers(unread, replace, me));
}

}  // namespace
}  // namespace quorin
