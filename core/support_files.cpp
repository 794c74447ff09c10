#include "core/support_files.h"

#include "core/held_folders.h"
#include "core/whole_files.h"
#include "core/payload_copy.h"
#include "core/preinstall_checks.h"
#include "text/path.h"

namespace quorin {
namespace {

using platform::FileAccess;
using platform::NodeInfo;
using platform::OpenNode;

// Copies the payload file `source_name` over `target_name` of the open
// folder `folder` of AutoCAD. Silent, as every failure here: nothing is
// copied from a payload file that is a link or has more names, and nothing
// is written into a target that is a link or has more names (AutoCAD's
// folder may be one that users can change, and the program would write
// wherever that leads).
void CopySupportFile(platform::FileSystem& files, const OpenNode& payload, const Text& source_name,
                     const OpenNode& folder, const Text& target_name) {
  OpenNode source, target;
  NodeInfo info;
  if (OpenSingleFile(files, payload, source_name, FileAccess::kRead, &source, &info) != Reached::kOpened)
    return;
  const Reached existing =
      OpenSingleFile(files, folder, target_name, FileAccess::kAttributes, &target, &info);
  if (existing == Reached::kLink || existing == Reached::kHardLink) return;
  target.Close();
  // Whole: AutoCAD may load the font at any moment. One that is read-only
  // stays, as a write would have left it.
  WriteWholeFile(files, source, folder, target_name, /*clear_read_only=*/false, OldFile::kKeepIfReadOnly);
}

}  // namespace

void InstallSupportFiles(const AcadReleaseTable& table, ReleaseSelection selection,
                         platform::FileSystem& files, MessageBoxes& boxes) {
  for (int year = kFirstRelease; year <= kLastRelease; ++year) {
    const int index = ReleaseIndex(year);
    if (selection[index] == 0) continue;
    for (const Text& acad_folder : table.AcadLocations(index)) {
      CopySupportFiles(acad_folder, year == kPlotDriverRelease, files, boxes);
    }
  }
}

void CopySupportFiles(const Text& acad_folder, bool plot_driver, platform::FileSystem& files,
                      MessageBoxes& boxes) {
  OpenNode payload;
  Text payload_path;
  if (!OpenPayloadFolder(files, boxes, &payload, &payload_path)) return;

  // AutoCAD's folder, its Fonts and its Drv are reached from the drive's
  // root through handles, a link anywhere on the way leaving this
  // installation alone. The whole text, however long: a path the system
  // cannot take fails, never lands in a cut-off folder.
  OpenNode acad;
  if (OpenFolderFromRoot(files, acad_folder, &acad) != Reached::kOpened) return;
  OpenNode fonts;
  if (OpenSubfolder(files, acad, "Fonts", &fonts) == Reached::kOpened) {
    // What an interrupted run left under its temporary names goes first.
    RemoveTemporaryFiles(files, fonts);
    for (const char* font : {kEnglishFontName, kChineseFontName})
      CopySupportFile(files, payload, font, fonts, font);
  }
  OpenNode drivers;
  if (plot_driver && OpenSubfolder(files, acad, "Drv", &drivers) == Reached::kOpened) {
    RemoveTemporaryFiles(files, drivers);
    CopySupportFile(files, payload, kPlotDriverSource, drivers, kPlotDriverTarget);
  }
}

}  // namespace quorin
