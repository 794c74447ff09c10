// What a test needs of the machine it runs on, on either backend: a registry
// reset to a fixture, scratch folders, and the backend's name.
#ifndef QUORIN_TESTS_TEST_MACHINE_H_
#define QUORIN_TESTS_TEST_MACHINE_H_

#include <string>

#include "core/text.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace quorin::testing {

// True for the in-memory host backend, false for the Win32 one.
bool OnHostBackend();

// True when this is Wine started by root, which lets a program replace and
// delete read-only files as Windows never does.
bool UnderWineAsRoot();

// Empties the registry trees the installer reads and writes (AutoCAD's keys
// below both hives, in both views), then loads tests/fixtures/<name>.reg:
// the host backend parses it, under Wine `regedit /s` imports it.
void LoadRegistryFixture(const std::string& name);
void ResetRegistry();

// A new empty folder, as a Windows path without a trailing backslash.
Text MakeScratchFolder();
// Creates `path` (a Windows path) holding `bytes`.
bool WriteFile(const Text& path, const std::string& bytes);
// The bytes of a file, or nullopt-like empty with `*ok` false.
std::string ReadFile(const Text& path, bool* ok = nullptr);

// Open registry keys, searches and snapshots of this process, where the
// backend can count them (-1 where it cannot).
long OpenPlatformHandleCount();

}  // namespace quorin::testing

#endif  // QUORIN_TESTS_TEST_MACHINE_H_
