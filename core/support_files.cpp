#include "core/support_files.h"

#include "core/payload_copy.h"
#include "core/preinstall_checks.h"
#include "text/path.h"

namespace quorin {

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
    files.CopyFileTo(JoinPath(payload, font), JoinPath(fonts, font), false);
  }
  if (plot_driver) {
    const Text drivers = JoinPath(acad_folder, "Drv");
    files.CopyFileTo(JoinPath(payload, kPlotDriverSource), JoinPath(drivers, kPlotDriverTarget),
                     false);
  }
}

}  // namespace quorin
