// Files written whole: the new data goes into a file made new beside the
// old one, under a temporary name, and takes the old file's place in one
// rename. Whoever opens the name meanwhile, or after a power cut (AutoCAD
// at its next start), finds the old file or the new one, never a part.
#ifndef QUORIN_CORE_WHOLE_FILES_H_
#define QUORIN_CORE_WHOLE_FILES_H_

#include "platform/files.h"
#include "text/text.h"

namespace quorin {

// True for a name the program writes a file under before it takes its
// place: "~Quorin-", eight hex digits and ".tmp", in any letter case.
bool IsTemporaryName(const Text& name);

// How a file taken over by WriteWholeFile is treated.
enum class OldFile {
  kKeepIfReadOnly,  // one that refuses to be replaced (read-only) stays
  kClearBits,       // one that refuses loses its read-only, hidden and system bits and is tried again
};

// Writes the open file `source` (CopyFileData: its data and attributes)
// into a file made new in the open folder `folder` under a temporary name
// that nobody can make beforehand (the system's random generator; another
// when taken), without the read-only bit when `clear_read_only`, and then
// puts it in the place of `name` in one rename, which replaces a link or
// one name of a file with more as a name, never what it leads to or its
// other names. On any failure the
// temporary file goes again and `name` is as it was: false.
bool WriteWholeFile(platform::FileSystem& files, const platform::OpenNode& source,
                    const platform::OpenNode& folder, const Text& name, bool clear_read_only,
                    OldFile old_file);

// Deletes what an interrupted run left under temporary names in the open
// folder `folder`: the install folder, which only administrators may
// change, or AutoCAD's Fonts or Drv, where such a name is the program's
// all the same (a link goes as a link, what it leads to stays).
void RemoveTemporaryFiles(platform::FileSystem& files, const platform::OpenNode& folder);

}  // namespace quorin

#endif  // QUORIN_CORE_WHOLE_FILES_H_
