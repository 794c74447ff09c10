/*
 * Turns the text of kit.txt into a list of files and a list of test runs. Each line is split at
 * white space, so no path or argument can hold a space; blank lines and those starting with # are
 * skipped. The first bad line ends the parse with an error, leaving in the manifest what was read
 * before it.
 */
#include "tests/kit/manifest.h"

#include <sstream>

namespace quorin::kit {
namespace {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool EndsWithExe(const std::string& word) {
  // A bare ".exe" is no program.
  if (word.size() <= 4) return false;
  std::string end = word.substr(word.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return end == ".exe";
}

std::string RunName(const std::string& program, const std::vector<Run>& earlier) {
  std::string stem = program.substr(0, program.size() - 4);
  const size_t slash = stem.find_last_of("\\/");
  if (slash != std::string::npos) stem.erase(0, slash + 1);
  int same = 1;
  // Counts earlier runs of the same program text, case included: the second run of "bin\a.exe" is
  // named "a.2", the first just "a".
  for (const Run& run : earlier) same += run.program == program;
  return same == 1 ? stem : stem + "." + std::to_string(same);
}

}  // namespace

bool ParseManifest(const std::string& text, Manifest* manifest, std::string* error) {
  *manifest = Manifest();
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    const std::string where = "kit.txt line " + std::to_string(number) + ": ";
    if (words[0] == "file" && words.size() == 2) {
      manifest->files.push_back(words[1]);
      continue;
    }
    if (words[0] != "run") {
      *error = where + "neither \"file PATH\" nor \"run ... PROGRAM.exe ...\": " + line;
      return false;
    }
    Run run;
    size_t i = 1;
    for (; i < words.size() && !EndsWithExe(words[i]); ++i) {
      // Split at the first '=': A=b=c sets A to "b=c", and A= sets it empty.
      const size_t equals = words[i].find('=');
      if (equals == std::string::npos || equals == 0) {
        *error = where + "\"" + words[i] + "\" before the program is no NAME=VALUE";
        return false;
      }
      run.environment.emplace_back(words[i].substr(0, equals), words[i].substr(equals + 1));
    }
    if (i == words.size()) {
      *error = where + "a run names no PROGRAM.exe";
      return false;
    }
    run.program = words[i];
    run.arguments.assign(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
    // Named before it joins the runs, or it would count itself.
    run.name = RunName(run.program, manifest->runs);
    // A run's program needs no file line of its own.
    manifest->files.push_back(run.program);
    manifest->runs.push_back(run);
  }
  if (manifest->runs.empty()) {
    *error = "kit.txt runs no test program";
    return false;
  }
  return true;
}

}  // namespace quorin::kit
