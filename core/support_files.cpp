#include "core/support_files.h"

#include "core/payload_copy.h"
#include "core/preinstall_checks.h"
#include "text/path.h"

namespace quorin {
namespace {

// Copies one payload file over `target`; a payload entry that is a junction
// or symbolic link is not copied.
void CopyPayloadEntry(platform::FileSystem& files, const Text& source, const Text& target) {
  if (IsLink(files, source)) return;
  files.CopyFileTo(source, target, false);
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
  Text payload;
  if (!LocatePayloadFolder(files, boxes, &payload)) return;

  // Whole texts, however long the AutoCAD folder: a path the system cannot
  // take fails in the copy, never lands in a cut-off folder.
  const Text fonts = JoinPath(acad_folder, "Fonts");
  for (const char* font : {kEnglishFontName, kChineseFontName}) {
    CopyPayloadEntry(files, JoinPath(payload, font), JoinPath(fonts, font));
  }
  if (plot_driver) {
    const Text drivers = JoinPath(acad_folder, "Drv");
    CopyPayloadEntry(files, JoinPath(payload, kPlotDriverSource), JoinPath(drivers, kPlotDriverTarget));
  }
}

}  // namespace quorin
