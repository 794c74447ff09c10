// The test programs' results as GoogleTest writes them
// (--gtest_output=xml:...), judged and merged into one JUnit report.
#ifndef QUORIN_TESTS_KIT_RESULTS_H_
#define QUORIN_TESTS_KIT_RESULTS_H_

#include <string>
#include <vector>

namespace quorin::kit {

struct Counts {
  int passed = 0;
  int failed = 0;
  // Skipped by the test itself (GTEST_SKIP) or disabled.
  int skipped = 0;
};

// What one program's run came to.
struct Outcome {
  std::string name;
  Counts counts;
  // Its <testsuite> elements, each suite's name prefixed with the
  // program's: "quorin_tests.Discovery".
  std::string suites;
  // Why the run counts one failure more than its tests show; empty when it
  // does not.
  std::string trouble;
};

// Judges the run of the program `name`: its exit code and the XML report it
// wrote (`report_read` false when there was none). A run that wrote no
// report or one that cannot be read (the program crashed, or was stopped)
// counts as one failed test; so does a run that exited with a code other
// than 0 although no test failed.
Outcome Judge(const std::string& name, unsigned long exit_code, bool report_read, const std::string& report);

// The sum of the outcomes.
Counts Total(const std::vector<Outcome>& outcomes);

// One JUnit report of every outcome: a single <testsuites>.
std::string MergedReport(const std::vector<Outcome>& outcomes);

// "N passed, N failed, N skipped"
std::string Summary(const Counts& counts);

}  // namespace quorin::kit

#endif  // QUORIN_TESTS_KIT_RESULTS_H_
