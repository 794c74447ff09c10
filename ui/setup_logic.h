// What the setup dialog decides without a window: its captions, which
// release boxes can be ticked, when "install" is enabled, and the install
// folder made of the folder text. Portable, so both backends test it.
#ifndef QUORIN_UI_SETUP_LOGIC_H_
#define QUORIN_UI_SETUP_LOGIC_H_

#include <array>

#include "core/release_table.h"
#include "text/text.h"
#include "ui/version.h"  // made by the build from CMakeLists.txt

namespace quorin {

// Product version, decimal yyyymmdd, shown as the version caption: project()'s
// VERSION in CMakeLists.txt.
inline constexpr int kVersionNumber = QUORIN_VERSION_NUMBER;

// The version caption: "Velmarix软件 V2026.07.15" for 20260715.
Text FormatVersionCaption(int version_number);
// The version as a number of three parts: "2026.07.15" for 20260715, as
// the version caption shows it.
Text FormatVersionNumber(int version_number);
// The bitness caption: "( 64位 AutoCAD版 )" for 64.
Text FormatBitnessCaption(int edition_bits);

struct ReleaseBox {
  bool enabled = true;
  bool visible = true;
};
using ReleaseBoxes = std::array<ReleaseBox, kReleaseCount>;

// The release boxes as the dialog opens: a release that was not found is
// disabled and unticked; the 32-bit edition hides 2017..2027 and unticks
// them. `selection` starts all ticked and is changed in place.
ReleaseBoxes InitialReleaseBoxes(const AcadReleaseTable& table, int edition_bits,
                                 ReleaseSelection* selection);

// "Install" is enabled while any release is ticked; the folder does not count.
bool IsInstallEnabled(const ReleaseSelection& selection);

}  // namespace quorin

#endif  // QUORIN_UI_SETUP_LOGIC_H_
