// Copies the add-in's payload into the install folder, in two passes that
// each advance the setup dialog's progress bar: the payload's top-level
// files (a failed copy asks Abort/Retry/Ignore), then the extension drawing
// library's files (silently).
#ifndef QUORIN_CORE_PAYLOAD_COPY_H_
#define QUORIN_CORE_PAYLOAD_COPY_H_

#include "core/install_ui.h"
#include "text/text.h"
#include "platform/files.h"

namespace quorin {

// The extension drawing library's folder, in the payload and in the install
// folder alike: "Quorin扩展绘图库".
inline const char kExtensionLibraryFolder[] = "Quorin\xC0\xA9\xD5\xB9\xBB\xE6\xCD\xBC\xBF\xE2";
// Any top-level payload name holding "扩展绘图库" belongs to the library.
inline const char kExtensionLibraryMark[] = "\xC0\xA9\xD5\xB9\xBB\xE6\xCD\xBC\xBF\xE2";

// Top-level payload files that stay out of the install folder, whatever the
// case of their ASCII letters: the setup program and the two fonts that go
// into AutoCAD's own folders.
inline const char kSetupProgramName[] = "SetUp.EXE";
inline const char kEnglishFontName[] = "Quorin_EN.shx";
inline const char kChineseFontName[] = "Quorin_HZ.shx";

// "拷贝文件 %s 失败，可能原因如下：\n\n1、AutoCAD未关闭\n\n2、系统权限未开放，请以管理者权限登陆系统"
// with %s the target path.
inline const char kCopyFailedFormat[] =
    "\xBF\xBD\xB1\xB4\xCE\xC4\xBC\xFE %s \xCA\xA7\xB0\xDC\xA3\xAC"          // 拷贝文件 %s 失败，
    "\xBF\xC9\xC4\xDC\xD4\xAD\xD2\xF2\xC8\xE7\xCF\xC2\xA3\xBA\n\n"          // 可能原因如下：
    "1\xA1\xA2"                                                             // 1、
    "AutoCAD\xCE\xB4\xB9\xD8\xB1\xD5\n\n"                                   // AutoCAD未关闭
    "2\xA1\xA2\xCF\xB5\xCD\xB3\xC8\xA8\xCF\xDE\xCE\xB4\xBF\xAA\xB7\xC5"     // 2、系统权限未开放
    "\xA3\xAC\xC7\xEB\xD2\xD4\xB9\xDC\xC0\xED\xD5\xDF\xC8\xA8\xCF\xDE"      // ，请以管理者权限
    "\xB5\xC7\xC2\xBD\xCF\xB5\xCD\xB3";                                     // 登陆系统

// What the install command hands to both passes; neither changes it.
struct PayloadCopyJob {
  // The install folder, without a trailing backslash.
  Text destFolder;
  // The setup dialog's bar: one step at the start of every listing entry
  // examined, and one more when a listing runs out.
  ProgressBar& progressBar;
};

// Copies every top-level file of the payload into job.destFolder (made
// first, one level), overwriting, except ".", "..", folders, names without a
// full stop, names holding "扩展绘图库", and SetUp.EXE, Quorin_EN.shx and
// Quorin_HZ.shx in any ASCII case. Read-only bits are cleared on the payload
// file and on the installed copy. A failed copy asks Abort/Retry/Ignore with
// the target path; Retry tries again as often as asked.
// Returns false when the payload is missing (after its box) or on Abort
// (files copied so far stay); true otherwise, ignored files included.
bool CopyPayloadFiles(const PayloadCopyJob& job, platform::FileSystem& files, MessageBoxes& boxes);

// Copies every file of the payload's library folder into a folder of that
// name in job.destFolder (made first, one level), overwriting, whatever the
// names; folders inside it are skipped. Failures are silent; a payload
// without a library copies nothing and gives no progress step. Returns
// nothing.
void CopyExtensionLibrary(const PayloadCopyJob& job, platform::FileSystem& files,
                          MessageBoxes& boxes);

// Clears the read-only attribute of `path`, keeping its other attributes,
// when it exists and has it. Returns nothing; failures are ignored.
void ClearReadOnly(platform::FileSystem& files, const Text& path);

}  // namespace quorin

#endif  // QUORIN_CORE_PAYLOAD_COPY_H_
