// The folder a vendor's download unpacks to, laid out by a test in a new
// scratch folder: SetUp.exe, the path the program believes it was started
// from, and its payload folder "Data" beside it.
#ifndef QUORIN_TESTS_SUPPORT_PROGRAM_FOLDER_H_
#define QUORIN_TESTS_SUPPORT_PROGRAM_FOLDER_H_

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/program_files.h"
#include "tests/support/test_machine.h"
#include "text/text.h"

namespace quorin::testing {

// A file of the payload: its path below the payload folder and its bytes.
struct PayloadFile {
  Text path;
  std::string bytes;
};

// Makes a new scratch folder, *root, and in it the program's folder:
// `program_folder` below it ("" for the scratch folder itself), whose
// SetUp.exe `files` answers as the program's path from now on. *payload is
// the Data folder beside SetUp.exe, not made.
inline ::testing::AssertionResult LayOutProgramFolder(ProgramFiles& files, const char* program_folder,
                                                      Text* root, Text* payload) {
  *root = MakeScratchFolder();
  if (root->empty()) return ::testing::AssertionFailure() << "no scratch folder could be made";
  Text folder = *root;
  if (*program_folder != '\0') {
    folder += Text("\\") + program_folder;
    if (!files.MakeDirectory(folder)) {
      return ::testing::AssertionFailure() << "cannot make " << folder.bytes();
    }
  }
  files.program_path = folder + "\\SetUp.exe";
  *payload = folder + "\\Data";
  return ::testing::AssertionSuccess();
}

// The same with the Data folder made, holding `contents` in their order;
// the folders on a file's path are made as it first needs them.
inline ::testing::AssertionResult LayOutProgramFolder(ProgramFiles& files, const char* program_folder,
                                                      const std::vector<PayloadFile>& contents, Text* root,
                                                      Text* payload = nullptr) {
  Text data;
  ::testing::AssertionResult laid_out = LayOutProgramFolder(files, program_folder, root, &data);
  if (!laid_out) return laid_out;
  if (payload != nullptr) *payload = data;
  if (!files.MakeDirectory(data)) return ::testing::AssertionFailure() << "cannot make " << data.bytes();
  for (const PayloadFile& file : contents) {
    // A character-wise search: a double-byte name's trail byte may be 0x5C.
    for (size_t at = file.path.Find("\\"); at != Text::npos; at = file.path.Find("\\", at + 1)) {
      const Text folder = data + "\\" + file.path.Left(at);
      if (files.GetAttributes(folder) == platform::kInvalidAttributes && !files.MakeDirectory(folder)) {
        return ::testing::AssertionFailure() << "cannot make " << folder.bytes();
      }
    }
    if (!WriteFile(data + "\\" + file.path, file.bytes)) {
      return ::testing::AssertionFailure() << "cannot write " << file.path.bytes();
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace quorin::testing

#endif  // QUORIN_TESTS_SUPPORT_PROGRAM_FOLDER_H_
