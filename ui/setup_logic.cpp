#include "ui/setup_logic.h"

#include "core/messages.h"

namespace quorin {

Text FormatVersionCaption(int version_number) {
  const int year = version_number / 10000;
  const int month = (version_number % 10000) / 100;
  const int day = version_number % 100;
  Text caption = month < 10 ? Text::Format(kVersionCaptionSingleDigitMonth, year, month)
                            : Text::Format(kVersionCaptionTwoDigitMonth, year, month);
  return day < 10 ? Text::Format("%s.0%d", caption.c_str(), day)
                  : Text::Format("%s.%d", caption.c_str(), day);
}

Text FormatVersionNumber(int version_number) {
  return Text::Format("%d.%02d.%02d", version_number / 10000, (version_number % 10000) / 100,
                      version_number % 100);
}

Text FormatBitnessCaption(int edition_bits) { return Text::Format(kBitnessCaptionFormat, edition_bits); }

ReleaseBoxes InitialReleaseBoxes(const AcadReleaseTable& table, int edition_bits,
                                 ReleaseSelection* selection) {
  ReleaseBoxes boxes;
  for (int year = kFirstRelease; year <= kLastRelease; ++year) {
    const int index = ReleaseIndex(year);
    if (!table.IsDetected(year)) {
      boxes[index].enabled = false;
      (*selection)[index] = 0;
    }
    // The 32-bit edition serves AutoCAD up to 2016 only.
    if (edition_bits == 32 && year >= 2017) {
      boxes[index].visible = false;
      (*selection)[index] = 0;
    }
  }
  return boxes;
}

bool IsInstallEnabled(const ReleaseSelection& selection) {
  for (std::int32_t flag : selection) {
    if (flag != 0) return true;
  }
  return false;
}

}  // namespace quorin
