// The kit's manifest, kit.txt beside the runner: what the kit must hold and
// which test programs the runner starts, one a line:
//   # a comment
//   file fixtures\e2e\two_releases.reg
//   run [NAME=VALUE ...] quorin_e2e.exe [ARGUMENT ...]
// Paths are relative to the kit's folder; words are separated by spaces and
// hold none. A run's NAME=VALUE words are set in that program's environment.
#ifndef QUORIN_TESTS_KIT_MANIFEST_H_
#define QUORIN_TESTS_KIT_MANIFEST_H_

#include <string>
#include <utility>
#include <vector>

namespace quorin::kit {

struct Run {
  // Names its results: the program's name without ".exe", with ".2", ".3"
  // ... for a program that runs again.
  std::string name;
  std::string program;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;
};

struct Manifest {
  std::vector<Run> runs;
  // Every file the kit must hold: those of "file" lines and every program.
  std::vector<std::string> files;
};

// False, with a message naming the line, for a line that is none of the
// above or a manifest without a run.
bool ParseManifest(const std::string& text, Manifest* manifest, std::string* error);

}  // namespace quorin::kit

#endif  // QUORIN_TESTS_KIT_MANIFEST_H_
