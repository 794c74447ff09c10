// The system's file system as seen by a program started from another path:
// the payload is looked for beside `program_path`, everything else is real;
// with the tests' path-based calls beside it.
#ifndef QUORIN_TESTS_SUPPORT_PROGRAM_FILES_H_
#define QUORIN_TESTS_SUPPORT_PROGRAM_FILES_H_

#include "platform/forwarding_files.h"
#include "tests/support/test_files.h"

namespace quorin::testing {

// Both the program's calls and the tests' own path-based ones.
class ProgramFiles final : public platform::ForwardingFileSystem, public ForwardingTestFiles {
 public:
  explicit ProgramFiles(Text program_path = Text())
      : ForwardingFileSystem(platform::SystemFileSystem()),
        ForwardingTestFiles(SystemTestFiles()),
        program_path(std::move(program_path)) {}

  // What ModuleFileName answers: the path the program believes it was
  // started from.
  Text program_path;

  Text ModuleFileName() override { return program_path; }
};

}  // namespace quorin::testing

#endif  // QUORIN_TESTS_SUPPORT_PROGRAM_FILES_H_
