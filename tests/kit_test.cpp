// The Windows test kit's runner: its manifest, and the results of the test
// programs judged and merged into one JUnit report.
#include <string>

#include <gtest/gtest.h>

#include "tests/kit/manifest.h"
#include "tests/kit/results.h"

namespace quorin::kit {
namespace {

// The text mixes CRLF and LF endings, blank and indented lines, repeated spaces and a last line
// with no newline, and none of it may show in the result.
TEST(KitManifest, ListsTheRunsAndEveryFileTheKitMustHold) {
  const std::string text =
      "# what the kit holds\r\n"
      "\r\n"
      "run quorin_tests.exe --gtest_brief=1\r\n"
      "file fixtures\\e2e\\two_releases.reg\r\n"
      "run   QUORIN_A=1 B=x=y  quorin_e2e.exe  --gtest_brief=1 --gtest_shuffle\r\n"
      "  # an indented comment\n"
      "run QUORIN_A=2 quorin_e2e.exe\n"
      "file SetUp.exe";
  Manifest manifest;
  std::string error;
  ASSERT_TRUE(ParseManifest(text, &manifest, &error)) << error;
  ASSERT_EQ(manifest.runs.size(), 3u);

  EXPECT_EQ(manifest.runs[0].name, "quorin_tests");
  EXPECT_EQ(manifest.runs[0].program, "quorin_tests.exe");
  // This run's line ends in CRLF: a carriage return kept on its last word would show here.
  EXPECT_EQ(manifest.runs[0].arguments, std::vector<std::string>{"--gtest_brief=1"});
  EXPECT_TRUE(manifest.runs[0].environment.empty());

  EXPECT_EQ(manifest.runs[1].name, "quorin_e2e");
  EXPECT_EQ(manifest.runs[1].arguments, (std::vector<std::string>{"--gtest_brief=1", "--gtest_shuffle"}));
  // Only the first '=' splits a word, so B=x=y gives the name B and the value x=y.
  const std::vector<std::pair<std::string, std::string>> environment = {{"QUORIN_A", "1"}, {"B", "x=y"}};
  EXPECT_EQ(manifest.runs[1].environment, environment);
  // A program that runs again has results of its own.
  EXPECT_EQ(manifest.runs[2].name, "quorin_e2e.2");
  // Nothing carries over from the earlier run of the same program, which had two arguments.
  EXPECT_TRUE(manifest.runs[2].arguments.empty());

  // The files stand in the order of the lines, a run's program at the place of its run.
  // quorin_e2e.exe appears twice because it runs twice: duplicates are kept, and the runner then
  // merely looks for the same file again.
  EXPECT_EQ(manifest.files, (std::vector<std::string>{"quorin_tests.exe", "fixtures\\e2e\\two_releases.reg",
                                                      "quorin_e2e.exe", "quorin_e2e.exe", "SetUp.exe"}));
}

TEST(KitManifest, RefusesALineItCannotReadNamingIt) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"run a.exe\nfetch b.exe\n", "kit.txt line 2: neither"},
      {"run a.exe\nfile\n", "kit.txt line 2: neither"},
      {"run a.exe\nfile a b\n", "kit.txt line 2: neither"},
      {"run QUORIN_A quorin_tests.exe\n", "kit.txt line 1: \"QUORIN_A\" before the program"},
      {"run =1 quorin_tests.exe\n", "kit.txt line 1: \"=1\" before the program"},
      {"# nothing\nrun A=1 --gtest_brief=1\n", "kit.txt line 2: a run names no PROGRAM.exe"},
      {"file SetUp.exe\n", "kit.txt runs no test program"},
      {"", "kit.txt runs no test program"},
  };
  for (const auto& c : cases) {
    Manifest manifest;
    std::string error;
    EXPECT_FALSE(ParseManifest(c.text, &manifest, &error)) << c.text;
    // A search with rfind from position 0 matches only at the start, so the expected text is a
    // prefix and the message may go on after it.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
  }
}

// A report as GoogleTest 1.12 writes it: two passed, one failed, one
// skipped, one disabled, and texts in CDATA that look like elements.
const char kReport[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="5" failures="1" disabled="1" errors="0" time="0.5" timestamp="2026-12-18T07:00:00.000" name="AllTests">
  <testsuite name="Discovery" tests="3" failures="1" disabled="0" skipped="1" errors="0" time="0.2" timestamp="2026-12-18T07:00:00.000">
    <testcase name="Finds" file="d.cpp" line="1" status="run" result="completed" time="0." timestamp="2026-12-18T07:00:00.000" classname="Discovery" />
    <testcase name="Fails" file="d.cpp" line="2" status="run" result="completed" time="0." timestamp="2026-12-18T07:00:00.000" classname="Discovery">
      <failure message="d.cpp:3&#x0A;Expected: &lt;testcase&gt;" type=""><![CDATA[d.cpp:3
Expected: <testcase name="x" /> </testcase> <skipped message="no"/>]]></failure>
    </testcase>
    <testcase name="NeedsWindows" file="d.cpp" line="4" status="run" result="skipped" time="0." timestamp="2026-12-18T07:00:00.000" classname="Discovery">
      <skipped message="d.cpp:5&#x0A;needs Windows"><![CDATA[d.cpp:5
needs Windows]]></skipped>
    </testcase>
  </testsuite>
  <testsuite name="Text" tests="2" failures="0" disabled="1" skipped="0" errors="0" time="0.3" timestamp="2026-12-18T07:00:00.000">
    <testcase name="DISABLED_Later" file="t.cpp" line="1" status="notrun" result="suppressed" time="0." timestamp="2026-12-18T07:00:00.000" classname="Text" />
    <testcase name="Upper" file="t.cpp" line="2" status="run" result="completed" time="0." timestamp="2026-12-18T07:00:00.000" classname="Text">
      <properties>
        <property name="ansi_code_page" value="936"/>
      </properties>
    </testcase>
  </testsuite>
</testsuites>
)";

TEST(KitResults, CountsEachTestOfAReport) {
  // Finds and Upper pass. Fails counts once, as failed, though its CDATA holds a <testcase>, a
  // </testcase> and a <skipped>. NeedsWindows is skipped by its element and its result,
  // DISABLED_Later by status="notrun" alone, its result being "suppressed". Exit code 1 is no
  // trouble, since a test failed.
  const Outcome outcome = Judge("quorin_tests", 1, true, kReport);
  EXPECT_EQ(outcome.counts.passed, 2);
  EXPECT_EQ(outcome.counts.failed, 1);
  EXPECT_EQ(outcome.counts.skipped, 2);
  EXPECT_EQ(outcome.trouble, "");
  EXPECT_EQ(Summary(outcome.counts), "2 passed, 1 failed, 2 skipped");
}

TEST(KitResults, ARunThatWentWrongCountsOneFailureMore) {
  const std::string report = kReport;
  // Leaves out the Discovery suite, and with it the one failure: Upper, passed, and
  // DISABLED_Later, skipped, remain, which makes {1, 0, 1}.
  const std::string passing = report.substr(0, report.find("  <testsuite name=\"Discovery\"")) +
                              report.substr(report.find("  <testsuite name=\"Text\""));
  // Ends after a complete Discovery suite but before </testsuites>. The three tests of that suite
  // are dropped, so the case expects {0, 1, 0} and not {1, 2, 1}.
  const std::string cut = report.substr(0, report.find("  <testsuite name=\"Text\""));
  const struct {
    unsigned long exit_code;
    bool read;
    std::string report;
    Counts counts;
    const char* trouble;
  } cases[] = {
      {0, true, passing, {1, 0, 1}, ""},
      {3, true, passing, {1, 1, 1}, "exited with code 3 though no test failed"},
      {1, true, report, {2, 1, 2}, ""},
      {0xC0000005, false, "", {0, 1, 0}, "exited with code 0xC0000005 and wrote no results"},
      {0, false, "", {0, 1, 0}, "exited with code 0 and wrote no results"},
      {0xC0000409, true, cut, {0, 1, 0}, "exited with code 0xC0000409 and its results are cut short"},
      {0, true, "", {0, 1, 0}, "exited with code 0 and its results are cut short"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Judge("quorin_e2e", c.exit_code, c.read, c.report);
    // Counts has no operator==, so the summaries are compared, which also makes a mismatch
    // readable.
    EXPECT_EQ(Summary(outcome.counts), Summary(c.counts)) << c.trouble;
    EXPECT_EQ(outcome.trouble, c.trouble);
    // A trouble is a failed test of the report too.
    EXPECT_EQ(outcome.suites.find("name=\"quorin_e2e.run\"") != std::string::npos, *c.trouble != '\0')
        << c.trouble;
  }
}

// Two passed, one failed and two skipped from the full report, plus one failure for the crashed
// run, make 2, 2 and 2, six tests in all. Reading the merged report back with exit code 1 adds no
// trouble, as it holds failures, so the totals must come out the same.
TEST(KitResults, MergesEveryProgramIntoOneReportWithItsTotals) {
  const std::vector<Outcome> outcomes = {Judge("quorin_tests", 1, true, kReport),
                                         Judge("quorin_e2e", 0xC0000005, false, "")};
  const Counts total = Total(outcomes);
  EXPECT_EQ(Summary(total), "2 passed, 2 failed, 2 skipped");

  const std::string merged = MergedReport(outcomes);
  // The first and the last occurrence coincide when there is a single root; the next check rules
  // out that both are npos.
  EXPECT_EQ(merged.find("<testsuites "), merged.rfind("<testsuites "));
  EXPECT_NE(merged.find("<testsuites name=\"quorin-tests\" tests=\"6\" failures=\"2\" skipped=\"2\""),
            std::string::npos);
  // Each suite under its program's name.
  EXPECT_NE(merged.find("<testsuite name=\"quorin_tests.Discovery\""), std::string::npos);
  EXPECT_NE(merged.find("<testsuite name=\"quorin_tests.Text\""), std::string::npos);
  // No suite may keep its bare name, or equal suite names of two programs could not be told apart.
  EXPECT_EQ(merged.find("<testsuite name=\"Discovery\""), std::string::npos);
  // The crashed run has no suites of its own, so only its trouble stands for it in the report.
  EXPECT_NE(merged.find("wrote no results"), std::string::npos);
  // The merged report reads back as the same tests.
  EXPECT_EQ(Summary(Judge("all", 1, true, merged).counts), Summary(total));
}

}  // namespace
}  // namespace quorin::kit
