#include "ui/setup_logic.h"

namespace quorin {

Text FormatVersionCaption(int version_number) {
  const int year = version_number / 10000;
  const int month = (version_number % 10000) / 100;
  const int day = version_number % 100;
  // "Velmarix软件 V%d.0%d" / "Velmarix软件 V%d.%d"
  Text caption = month < 10 ? Text::Format("Velmarix\xC8\xED\xBC\xFE V%d.0%d", year, month)
                            : Text::Format("Velmarix\xC8\xED\xBC\xFE V%d.%d", year, month);
  return day < 10 ? Text::Format("%s.0%d", caption.c_str(), day)
                  : Text::Format("%s.%d", caption.c_str(), day);
}

Text FormatBitnessCaption(int edition_bits) {
  // "( %d位 AutoCAD版 )"
  return Text::Format("( %d\xCE\xBB AutoCAD\xB0\xE6 )", edition_bits);
}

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

Text WithoutTrailingBackslash(Text folder_text) {
  if (folder_text.EndsWithChar('\\')) folder_text = folder_text.Left(folder_text.size() - 1);
  return folder_text;
}

}  // namespace quorin
