// Puts the add-in's two fonts into the "Fonts" folder of every AutoCAD
// installation of the selected releases, and for release 2008 its plot
// driver into "Drv" in place of AutoCAD's own "pdfplot9.hdi".
#ifndef QUORIN_CORE_SUPPORT_FILES_H_
#define QUORIN_CORE_SUPPORT_FILES_H_

#include "core/install_ui.h"
#include "core/release_table.h"
#include "text/text.h"
#include "platform/files.h"

namespace quorin {

// The only release whose installations take the plot driver.
inline constexpr int kPlotDriverRelease = 2008;

// The payload's plot driver, and the name AutoCAD 2008 knows it by.
inline const char kPlotDriverSource[] = "Quorin.prt5";
inline const char kPlotDriverTarget[] = "pdfplot9.hdi";

// For each selected release, 2007 first, and each of its installation
// folders in the table's order: CopySupportFiles, asking for the plot driver
// for 2008 only. A folder listed twice is served twice. Returns nothing.
void InstallSupportFiles(const AcadReleaseTable& table, ReleaseSelection selection,
                         platform::FileSystem& files, MessageBoxes& boxes);

// Looks up the payload (its box shows when it is missing, and nothing is
// copied), then copies its Quorin_EN.shx and Quorin_HZ.shx into
// `acad_folder`\Fonts and, when `plot_driver` is asked for, its Quorin.prt5
// into `acad_folder`\Drv\pdfplot9.hdi, each overwriting. The AutoCAD
// folder is opened from its drive's root a level at a time without
// following a link, Fonts and Drv from its handle, each target from theirs:
// a link on the way leaves the installation alone, and a payload file or
// target that is a link or has more than one name is not copied. No folder
// is made and no attribute changed: every failed copy is silent and the
// next one is still made. Returns nothing.
void CopySupportFiles(const Text& acad_folder, bool plot_driver, platform::FileSystem& files,
                      MessageBoxes& boxes);

}  // namespace quorin

#endif  // QUORIN_CORE_SUPPORT_FILES_H_
