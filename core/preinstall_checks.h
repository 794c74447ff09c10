// What the install steps check before they touch anything: whether AutoCAD
// is running, where the payload lies, and the download mark of its files.
#ifndef QUORIN_CORE_PREINSTALL_CHECKS_H_
#define QUORIN_CORE_PREINSTALL_CHECKS_H_

#include "core/install_ui.h"
#include "text/text.h"
#include "platform/files.h"

namespace quorin {

// Title of the install steps' message boxes: "Q-软件安装".
inline const char kInstallBoxTitle[] = "Q-\xC8\xED\xBC\xFE\xB0\xB2\xD7\xB0";

// "未找到安装所需的Data文件夹 !\n\n可能安装文件下载后没有解压，\n\n请解压后再执行SetUp.exe !"
inline const char kMissingPayloadMessage[] =
    "\xCE\xB4\xD5\xD2\xB5\xBD\xB0\xB2\xD7\xB0\xCB\xF9\xD0\xE8\xB5\xC4"  // 未找到安装所需的
    "Data\xCE\xC4\xBC\xFE\xBC\xD0 !\n\n"                                  // Data文件夹 !
    "\xBF\xC9\xC4\xDC\xB0\xB2\xD7\xB0\xCE\xC4\xBC\xFE\xCF\xC2\xD4\xD8"  // 可能安装文件下载
    "\xBA\xF3\xC3\xBB\xD3\xD0\xBD\xE2\xD1\xB9\xA3\xAC\n\n"              // 后没有解压，
    "\xC7\xEB\xBD\xE2\xD1\xB9\xBA\xF3\xD4\xD9\xD6\xB4\xD0\xD0"          // 请解压后再执行
    "SetUp.exe !";

// Any running executable whose name holds this, in any letter case, is
// taken for AutoCAD.
inline const char kAcadExePattern[] = "acad.exe";

// The payload's own folder beside the program, and the module whose presence
// beside the program marks a payload unpacked flat.
inline const char kPayloadFolderName[] = "Data";
inline const char kFlatPayloadMarker[] = "Quorin2010.arx";

// The stream Windows attaches to a downloaded file to mark where it came from.
inline const char kZoneIdentifierStream[] = ":Zone.Identifier";

enum class PathKind { kNone = 0, kFile = 1, kFolder = 2 };

// True when the executable name of some running process contains
// "acad.exe", compared case-insensitively (so ACAD.EXE and myacad.exe count,
// acadlt.exe does not). False when the process list cannot be read.
bool IsAcadRunning(platform::ProcessList& processes);

// Finds the payload: the folder "Data" beside the program when there is one,
// otherwise the program folder itself when a file "Quorin2010.arx" lies
// there. Returns true with `*folder` set to that folder (never ending in a
// backslash). Otherwise shows the missing-payload box (OK only) and returns
// false, leaving in `*folder` the path of the "Quorin2010.arx" looked for.
bool LocatePayloadFolder(platform::FileSystem& files, MessageBoxes& boxes, Text* folder);

// What `path` names, by a one-entry directory search on it: kNone when
// nothing, kFolder for a directory, kFile for anything else.
PathKind GetPathKind(platform::FileSystem& files, const Text& path);

// Deletes the ":Zone.Identifier" stream of the file `path`. Returns true when
// it was deleted; false when the file has none, when the file is missing,
// when the deletion is refused, and wherever the file system has no named
// streams. Reports nothing.
bool RemoveZoneIdentifier(platform::FileSystem& files, Text path);

}  // namespace quorin

#endif  // QUORIN_CORE_PREINSTALL_CHECKS_H_
