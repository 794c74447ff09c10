#include "core/preinstall_checks.h"

#include "core/held_folders.h"
#include "core/messages.h"
#include "text/path.h"

namespace quorin {

bool IsAcadRunning(platform::ProcessList& processes) {
  const Text pattern = Text(kAcadExePattern).Lower();
  platform::ProcessSnapshot snapshot(processes);
  Text name;
  // A substring test: any name holding the pattern counts.
  for (bool more = snapshot.First(&name); more; more = snapshot.Next(&name)) {
    if (name.Lower().Contains(pattern)) return true;
  }
  return false;
}

bool LocatePayloadFolder(platform::FileSystem& files, MessageBoxes& boxes, Text* folder) {
  platform::OpenNode payload;
  return OpenPayloadFolder(files, boxes, &payload, folder);
}

bool OpenPayloadFolder(platform::FileSystem& files, MessageBoxes& boxes, platform::OpenNode* payload,
                       Text* folder) {
  const Text program = files.ModuleFileName();
  // Character by character: a trail byte 0x5C in the folder's name is no
  // backslash.
  const Text program_folder = ParentOf(program);
  // No program folder known (a path the code page cannot hold comes
  // empty): "\Data" would be a folder of whatever drive is current.
  *folder = Text();
  if (!program_folder.empty()) {
    // With its backslash: "C:\" for a program in a drive's root.
    platform::NodeHandle handle = platform::kNoNode;
    const bool opened = files.OpenFolder(program_folder + "\\", &handle) == platform::NodeResult::kDone;
    platform::OpenNode program_node(files, handle);

    // A "Data" that is a junction or symbolic link is not used: the
    // program would copy whatever it leads to with its rights.
    *folder = JoinPath(program_folder, kPayloadFolderName);
    if (opened && OpenSubfolder(files, program_node, kPayloadFolderName, payload) == Reached::kOpened)
      return true;

    // Unpacked flat: the payload lies beside the program.
    *folder = JoinPath(program_folder, kFlatPayloadMarker);
    platform::NodeHandle marker = platform::kNoNode;
    platform::NodeInfo info;
    const bool found = opened && files.OpenChild(program_node.get(), kFlatPayloadMarker, &marker, &info) ==
                                     platform::NodeResult::kDone;
    const platform::OpenNode held_marker(files, marker);
    if (found && (info.attributes & platform::kAttrDirectory) == 0) {
      *folder = program_folder;
      *payload = std::move(program_node);
      return true;
    }
  }
  boxes.ShowOk(kMissingPayloadMessage, kInstallBoxTitle);
  return false;
}

}  // namespace quorin
