// Copies the add-in's payload into the install folder, in two passes that
// each advance the setup dialog's progress bar: the payload's top-level
// files (a failed copy asks Abort/Retry/Ignore), then the extension drawing
// library's files (silently).
#ifndef QUORIN_CORE_PAYLOAD_COPY_H_
#define QUORIN_CORE_PAYLOAD_COPY_H_

#include "core/install_ui.h"
#include "core/messages.h"
#include "text/text.h"
#include "platform/files.h"

namespace quorin {

// Top-level payload files that stay out of the install folder, whatever the
// case of their ASCII letters: the setup program and the two fonts that go
// into AutoCAD's own folders.
inline const char kSetupProgramName[] = "SetUp.EXE";
inline const char kEnglishFontName[] = "Quorin_EN.shx";
inline const char kChineseFontName[] = "Quorin_HZ.shx";

// What the install command hands to both passes; neither changes it.
struct PayloadCopyJob {
  // The install folder, without a trailing backslash.
  Text destFolder;
  // The setup dialog's bar: one step at the start of every listing entry
  // examined, and one more when a listing runs out.
  ProgressBar& progressBar;
  // Set to true, when given, once the first pass has installed a top-level
  // payload file named Uninstall.exe (any ASCII case).
  bool* uninstallerCopied = nullptr;
  // The install folder, open, when the caller holds it (the install
  // command, from its checks): both passes go through it and never open
  // destFolder again, which then names it in the boxes only.
  const platform::OpenNode* heldDest = nullptr;
};

// Copies every top-level file of the payload into job.destFolder (made
// first, one level, unless held), overwriting. Everything is reached
// through handles: the payload folder's from the program's folder, the
// install folder's as held (job.heldDest) or from its drive's root without
// following a link; each file is opened from
// its folder's handle, and the data goes from handle to handle.
// - Left out: ".", "..", folders, names without a full stop, names
//   holding "扩展绘图库", and SetUp.EXE, Quorin_EN.shx and Quorin_HZ.shx in
//   any ASCII case.
// - A payload file that is a link, or has more than one name, is a file
//   that cannot be copied (below): never what it leads to.
// - The payload file loses its read-only bit and download mark, and the
//   installed copy its read-only bit; an existing target that refuses to be
//   written loses its read-only, hidden and system bits and is tried again.
// - A failed copy asks Abort/Retry/Ignore with the target path. Retry tries
//   again as often as asked; any answer but Abort and Retry (a box that
//   could not be shown too) counts as Ignore.
// - A name the file system gives with no exact code page 936 form, or
//   holding '\', '/' or ':', is never joined into a path: it is a file that
//   cannot be copied.
// Returns false when the payload is missing (after its box) or on Abort
// (files copied so far stay); true otherwise, ignored files included.
bool CopyPayloadFiles(const PayloadCopyJob& job, platform::FileSystem& files, MessageBoxes& boxes);

// Copies every file of the payload's library folder into a folder of that
// name in job.destFolder (made first, one level), overwriting, through
// handles as above.
// - Left out: names that cannot be joined into a path (as above), folders,
//   links and files with more than one name.
// - Read-only, hidden and system bits as above.
// - Failures are silent. A payload without a library, or whose library
//   folder is a link, copies nothing and gives no progress step.
// Returns nothing.
void CopyExtensionLibrary(const PayloadCopyJob& job, platform::FileSystem& files, MessageBoxes& boxes);

}  // namespace quorin

#endif  // QUORIN_CORE_PAYLOAD_COPY_H_
