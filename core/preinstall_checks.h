// What the install steps check before they touch anything: whether AutoCAD
// is running, where the payload lies, and the download mark of its files.
#ifndef QUORIN_CORE_PREINSTALL_CHECKS_H_
#define QUORIN_CORE_PREINSTALL_CHECKS_H_

#include "core/install_ui.h"
#include "text/text.h"
#include "platform/files.h"

namespace quorin {

// Any running executable whose name holds this, in any letter case, is
// taken for AutoCAD.
inline const char kAcadExePattern[] = "acad.exe";

// The payload's own folder beside the program, and the module whose presence
// beside the program marks a payload unpacked flat.
inline const char kPayloadFolderName[] = "Data";
inline const char kFlatPayloadMarker[] = "Quorin2010.arx";

// The stream Windows attaches to a downloaded file to mark where it came
// from; the payload copy deletes it from each payload file through the
// file's handle, so that neither the file nor its copy carries it.
inline const char kZoneIdentifierStream[] = ":Zone.Identifier";

// True when the executable name of some running process contains
// "acad.exe", compared case-insensitively (so ACAD.EXE and myacad.exe count,
// acadlt.exe does not). False when the process list cannot be read.
bool IsAcadRunning(platform::ProcessList& processes);

// Finds the payload: the folder "Data" beside the program when there is one
// and it is no junction or symbolic link, otherwise the program folder itself when a file "Quorin2010.arx"
// lies there. Returns true with `*folder` set to that folder (never ending in a backslash). Otherwise shows
// the missing-payload box (OK only) and returns false, leaving in `*folder` the path of the "Quorin2010.arx"
// looked for; empty when the program path holds no backslash (also when it is empty because it has no code
// page 936 form): then nothing is looked for.
bool LocatePayloadFolder(platform::FileSystem& files, MessageBoxes& boxes, Text* folder);

// LocatePayloadFolder through handles: the program's folder is opened by
// its path, and "Data" or "Quorin2010.arx" looked up in it through its
// handle; `*payload` is then the payload folder, held open, from which
// every payload file is opened. The same answer and box.
bool OpenPayloadFolder(platform::FileSystem& files, MessageBoxes& boxes, platform::OpenNode* payload,
                       Text* folder);

}  // namespace quorin

#endif  // QUORIN_CORE_PREINSTALL_CHECKS_H_
