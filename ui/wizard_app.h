// The application object and the process-wide release table.
#ifndef QUORIN_UI_WIZARD_APP_H_
#define QUORIN_UI_WIZARD_APP_H_

#include "core/release_table.h"

namespace quorin {

class CWizardApp {
 public:
  CWizardApp() = default;
  CWizardApp(const CWizardApp&) = delete;
  CWizardApp& operator=(const CWizardApp&) = delete;

  // Fills the release table from the registry and runs the setup dialog;
  // always false, so the program ends when the dialog closes.
  bool InitInstance();
};

// Constructed in this order before the entry point runs, destroyed in the
// reverse order at exit.
extern CWizardApp theApp;
extern AcadReleaseTable g_releaseTable;

}  // namespace quorin

#endif  // QUORIN_UI_WIZARD_APP_H_
