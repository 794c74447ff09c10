#include "ui/wizard_app.h"

#include "core/discovery.h"
#include "platform/registry.h"
#include "ui/setup_dialog.h"

namespace quorin {

// One translation unit holds both, so their construction order is their
// order here: the application object first, then the release table.
CWizardApp theApp;
AcadReleaseTable g_releaseTable;

bool CWizardApp::InitInstance() {
  DiscoverAcadReleases(g_releaseTable, platform::SystemRegistry());
  {
    Dlg_Setup dialog(g_releaseTable);
    dialog.DoModal();  // whatever the result, the program ends
  }
  return false;
}

}  // namespace quorin
