// Whether Uninstall.exe may take away the folder it was started from. Any
// user can copy the signed program into a "Q-Velmarix" of their own; an
// administrator who then runs it must change nothing. So the folder must
// be one the setup program would trust, and one the registry records as
// installed, compared as the same object, whatever text names it.
#ifndef QUORIN_CORE_UNINSTALL_CHECK_H_
#define QUORIN_CORE_UNINSTALL_CHECK_H_

#include <vector>

#include "core/demand_load.h"
#include "core/uninstall_files.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/system_folders.h"
#include "text/text.h"

namespace quorin {

// True when every level of the held install folder, from the one below the
// root down to the install folder, is a folder the setup program trusts
// (IsTrustedFolder: a trusted owner, a list that lets nobody else replace
// it, and a folder above that lets nobody else replace what it holds), or
// when its volume keeps no permissions, where nobody's folder is protected.
// False when a list cannot be read.
bool IsTrustedInstallFolder(const HeldInstallFolder& held, platform::FileSystem& files);

// What the registry records of the held install folder.
struct InstallRecord {
  // The texts that name the folder: as the program was started from it,
  // its final path, and every text the registry holds for it (the entry in
  // the list of installed programs, the folders of the demand-load LOADERs)
  // that leads to the very same folder. Letter case and one trailing
  // backslash aside, each once.
  TextList folders;
  // The entry in the list of installed programs names this folder: its
  // InstallLocation as written.
  bool entry_names_it = false;
  Text entry_location;
};

// Every demand-load entry of Quorin with a LOADER (ReadDemandLoadEntries),
// below every AutoCAD installation key the setup program may have written
// into: those discovery finds, and every "ACAD-*" key below every "R*"
// release key of both views, whatever discovery makes of it now. Each key
// once.
std::vector<QuorinLoader> FindQuorinLoaders(platform::Registry& registry);

// Fills `*record` from `loaders` (FindQuorinLoaders) and the list of
// installed programs, and answers whether the registry records the held
// install folder as installed: the InstallLocation of the entry in the list
// of installed programs, or (where the setup program writes none) the
// folder of a demand-load LOADER of Quorin, names it. A recorded text names
// it when, opened from its root without following a link, it is the same
// folder by final path (SystemFolders::FinalPathOf), never by the text the
// program was started with.
bool FindInstallRecord(const HeldInstallFolder& held, const std::vector<QuorinLoader>& loaders,
                       platform::FileSystem& files, platform::SystemFolders& folders,
                       platform::Registry& registry, InstallRecord* record);

}  // namespace quorin

#endif  // QUORIN_CORE_UNINSTALL_CHECK_H_
