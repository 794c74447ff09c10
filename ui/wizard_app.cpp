#include "ui/wizard_app.h"

#include "core/discovery.h"
#include "platform/registry.h"

namespace quorin {

// One translation unit holds both, so their construction order is their
// order here: the application object first, then the release table.
CWizardApp theApp;
AcadReleaseTable g_releaseTable;

bool CWizardApp::InitInstance() {
  DiscoverAcadReleases(g_releaseTable, platform::SystemRegistry());
  return false;
}

}  // namespace quorin
