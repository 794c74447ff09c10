// The real setup dialog, made from the real template under Wine: every
// control's id, class, text, state and place.
#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/discovery.h"
#include "platform/registry.h"
#include "tests/support/expected_texts.h"
#include "tests/support/test_machine.h"
#include "ui/control_ids.h"
#include "ui/setup_dialog.h"
#include "ui/dll_search_hardening.h"

namespace quorin {
namespace {

struct ExpectedControl {
  int id;
  const char* window_class;
  const char* text;  // nullptr: not compared
  RECT units;        // left, top, width, height in dialog units
  bool visible;
};

std::string ClassOf(HWND control) {
  char name[64] = {};
  GetClassNameA(control, name, sizeof name);
  return name;
}

std::string TextOf(HWND control) {
  char text[256] = {};
  GetWindowTextA(control, text, sizeof text);
  return text;
}

class DialogInspection {
 public:
  static DialogInspection* current;
  std::vector<ExpectedControl> expected;
  std::vector<int> enabled_boxes;
  bool install_enabled = false;
  bool inspected = false;

  // Ticks of the inspection's timer before it gives up on the dialog.
  static constexpr int kMaxTicks = 400;
  int ticks = 0;

  // Inspects the dialog once it is shown: the modal loop shows it only when
  // its queue first runs empty, which a timer can come before.
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    const HWND dialog = FindWindowA("#32770", testing::kDialogTitle);
    const bool shown = dialog != nullptr && IsWindowVisible(dialog);
    if (!shown && ++current->ticks < kMaxTicks) return;
    KillTimer(nullptr, id);
    if (!shown) {
      ADD_FAILURE() << "the dialog was not shown";
      if (dialog != nullptr) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    current->Inspect(dialog);
  }

  void Inspect(HWND dialog) {
    inspected = true;
    for (const ExpectedControl& c : expected) {
      const HWND control = GetDlgItem(dialog, c.id);
      if (control == nullptr) {
        ADD_FAILURE() << "no control " << c.id;  // go on: the dialog must still close
        continue;
      }
      EXPECT_EQ(ClassOf(control), c.window_class) << c.id;
      if (c.text) EXPECT_EQ(TextOf(control), c.text) << c.id;
      EXPECT_EQ(IsWindowVisible(control) != FALSE, c.visible) << c.id;
      // The dialog manager converts the place and the size separately.
      RECT place = {c.units.left, c.units.top, 0, 0};
      RECT size = {0, 0, c.units.right, c.units.bottom};
      MapDialogRect(dialog, &place);
      MapDialogRect(dialog, &size);
      RECT got;
      GetWindowRect(control, &got);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&got), 2);
      EXPECT_EQ(got.left, place.left) << c.id;
      EXPECT_EQ(got.top, place.top) << c.id;
      EXPECT_EQ(got.right - got.left, size.right) << c.id;
      EXPECT_EQ(got.bottom - got.top, size.bottom) << c.id;
    }
    for (int index = 0; index < kReleaseCount; ++index) {
      const HWND box = GetDlgItem(dialog, kReleaseBoxIds[index]);
      const bool should = std::count(enabled_boxes.begin(), enabled_boxes.end(), kReleaseBoxIds[index]) > 0;
      EXPECT_EQ(IsWindowEnabled(box) != FALSE, should) << kReleaseBoxIds[index];
      EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED, should) << kReleaseBoxIds[index];
    }
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, IDC_INSTALL)) != FALSE, install_enabled);
    // The small icon, and no big one.
    EXPECT_NE(SendMessageA(dialog, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_EQ(SendMessageA(dialog, WM_GETICON, ICON_BIG, 0), 0);

    // The template's font, "宋体" at 9 points.
    LOGFONTA font = {};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, "\xCB\xCE\xCC\xE5");

    // Tab order is template order, and no button is the default one.
    std::vector<int> order;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      order.push_back(GetDlgCtrlID(child));
      if (ClassOf(child) == "Button") {
        EXPECT_NE(GetWindowLongA(child, GWL_STYLE) & 0xF, BS_DEFPUSHBUTTON) << GetDlgCtrlID(child);
      }
    }
    std::vector<int> template_order(kReleaseBoxIds, kReleaseBoxIds + kReleaseCount);
    const int rest[] = {IDOK,
                        IDCANCEL,
                        IDC_VERSION,
                        -1,
                        IDC_COMPONENTS_LABEL,
                        -1,
                        -1,
                        IDC_INSTALL_DIR,
                        IDC_BROWSE,
                        IDC_PROGRESS,
                        IDC_FOLDER_LABEL,
                        -1,
                        IDC_INSTALL,
                        IDC_DONE_NOTE,
                        IDC_BITNESS,
                        IDC_MENU_PICTURE};
    template_order.insert(template_order.end(), std::begin(rest), std::end(rest));
    for (int& id : order) id = static_cast<short>(id);  // -1 reads back as 0xFFFF
    EXPECT_EQ(order, template_order);

    // The pictures take their bitmaps' own sizes: 64×64 for the logo, and
    // the hidden 303×175 menu picture.
    const HWND menu = GetDlgItem(dialog, IDC_MENU_PICTURE);
    EXPECT_FALSE(IsWindowVisible(menu));
    RECT menu_rect;
    GetWindowRect(menu, &menu_rect);
    EXPECT_EQ(menu_rect.right - menu_rect.left, 303);
    EXPECT_EQ(menu_rect.bottom - menu_rect.top, 175);
    RECT place = {39, 78, 0, 0};
    MapDialogRect(dialog, &place);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&menu_rect), 2);
    EXPECT_EQ(menu_rect.left, place.left);
    EXPECT_EQ(menu_rect.top, place.top);
    // The folder box's text sits on the scheme's window colour (the test
    // sets one that is not white), in black.
    const HDC dc = CreateCompatibleDC(nullptr);
    SendMessageA(dialog, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_INSTALL_DIR)));
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    DeleteDC(dc);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  }
};
DialogInspection* DialogInspection::current = nullptr;

TEST(SetupDialog, MadeFromTheTemplateWithTheMachinesReleases) {
  // One machine with 2010 and 2011: boxes 1027 and 1026, in that swapped order.
  LoadOnlySystemCode();
  testing::LoadRegistryFixture("setup_dialog_machine");
  AcadReleaseTable table;
  DiscoverAcadReleases(table, platform::SystemRegistry());

  DialogInspection inspection;
  DialogInspection::current = &inspection;
  inspection.enabled_boxes = {IDC_RELEASE_2010, IDC_RELEASE_2011};
  inspection.install_enabled = true;
  const char* years[] = {"2007", "2008", "2009", "2010", "2011", "2012", "2013",
                         "2014", "2015", "2016", "2017", "2018", "2019", "2020",
                         "2021", "2022", "2023", "2024", "2025", "2026", "2027"};
  static std::string box_texts[kReleaseCount];
  for (int index = 0; index < kReleaseCount; ++index) {
    box_texts[index] = std::string("For AutoCAD") + years[index];
    const LONG column = index / 7;
    const LONG row = index % 7;
    inspection.expected.push_back({kReleaseBoxIds[index],
                                   "Button",
                                   box_texts[index].c_str(),
                                   {18 + 86 * column, 80 + 18 * row, 74, 10},
                                   true});
  }
  static const std::string version_caption = testing::BuildVersionCaption();
  const std::vector<ExpectedControl> others = {
      {IDOK, "Button", "\xB0\xB2\xD7\xB0\xCD\xEA\xB3\xC9", {110, 214, 63, 14}, false},  // 安装完成
      {IDCANCEL, "Button", "\xC8\xA1  \xCF\xFB", {173, 262, 50, 14}, true},             // 取  消
      {IDC_VERSION, "Static", version_caption.c_str(), {86, 13, 146, 14}, true},
      {IDC_COMPONENTS_LABEL,
       "Static",
       "\xC7\xEB\xD1\xA1\xD4\xF1\xB0\xB2\xD7\xB0\xD7\xE9\xBC\xFE\xA3\xBA",
       {14, 62, 69, 10},
       true},  // 请选择安装组件：
      {IDC_INSTALL_DIR, "Edit", "C:\\Quorin", {13, 233, 202, 12}, true},
      {IDC_BROWSE, "Button", "\xE4\xAF\xC0\xC0...", {221, 231, 51, 13}, true},  // 浏览...
      {IDC_PROGRESS, "msctls_progress32", nullptr, {13, 236, 256, 6}, false},
      {IDC_FOLDER_LABEL,
       "Static",
       "\xC7\xEB\xD1\xA1\xD4\xF1\xB0\xB2\xD7\xB0\xC2\xB7\xBE\xB6\xA3\xBA",
       {14, 215, 71, 9},
       true},                                                                  // 请选择安装路径：
      {IDC_INSTALL, "Button", "\xB0\xB2  \xD7\xB0", {60, 263, 50, 13}, true},  // 安  装
      {IDC_DONE_NOTE, "Static", nullptr, {47, 62, 190, 10}, false},
      {IDC_BITNESS, "Static", "( 64\xCE\xBB AutoCAD\xB0\xE6 )", {86, 33, 146, 14}, true},
  };
  inspection.expected.insert(inspection.expected.end(), others.begin(), others.end());

  // A colour scheme whose window colour is not white, as a custom or
  // high-contrast scheme has.
  const int element = COLOR_WINDOW;
  const COLORREF scheme_window = GetSysColor(COLOR_WINDOW);
  const COLORREF custom_window = RGB(250, 240, 200);
  SetSysColors(1, &element, &custom_window);

  SetTimer(nullptr, 0, 50, &DialogInspection::OnTimer);
  Dlg_Setup dialog(table);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  SetSysColors(1, &element, &scheme_window);
  EXPECT_TRUE(inspection.inspected);
  EXPECT_TRUE(table.installFolder.empty());
}

}  // namespace
}  // namespace quorin
