/*
 * Turns a test program's exit code and XML report into an Outcome, and outcomes into one merged
 * report. The XML is scanned as text, not parsed: FindElement locates tags for the counting and
 * for the renaming of suites, and skips CDATA, where failure texts may hold what looks like tags.
 * Judge counts first, and only a report that passes has its suites copied, since Suites takes the
 * root element for granted. A trouble adds one to the failed count and one failed test to the
 * suites, so that the merged totals match the merged elements.
 */
#include "tests/kit/results.h"

#include <cstdio>

namespace quorin::kit {
namespace {

const char kCdataStart[] = "<![CDATA[";
// An array rather than a pointer, since FindElement takes its sizeof, which includes the
// terminating NUL: 4 - 1 = 3 characters to step over.
const char kCdataEnd[] = "]]>";

// The position of the next `tag` ("<testcase") at or after `from` that
// starts an element of that very name, outside CDATA sections; npos when
// none does before `end`.
size_t FindElement(const std::string& xml, const std::string& tag, size_t from, size_t end) {
  while (from < end) {
    const size_t found = xml.find(tag, from);
    const size_t cdata = xml.find(kCdataStart, from);
    if (found == std::string::npos || found >= end) return std::string::npos;
    // A section that opens before the match may contain it, so the search resumes behind the
    // section; one that never closes hides all the rest.
    if (cdata != std::string::npos && cdata < found) {
      const size_t after = xml.find(kCdataEnd, cdata);
      if (after == std::string::npos) return std::string::npos;
      from = after + sizeof kCdataEnd - 1;
      continue;
    }
    // The next character decides: "<testsuite" also matches the start of "<testsuites", where an
    // 's' follows, so that match is passed over.
    const size_t next = found + tag.size();
    if (next < xml.size() &&
        (xml[next] == ' ' || xml[next] == '>' || xml[next] == '/' || xml[next] == '\n')) {
      return found;
    }
    from = next;
  }
  return std::string::npos;
}

// The value of the attribute `name` of the start tag `tag` ("<testcase
// name=... >"), empty when it has none.
std::string Attribute(const std::string& tag, const std::string& name) {
  // The leading space keeps "name" from matching inside "classname".
  const std::string key = " " + name + "=\"";
  const size_t at = tag.find(key);
  if (at == std::string::npos) return std::string();
  const size_t start = at + key.size();
  const size_t stop = tag.find('"', start);
  return stop == std::string::npos ? std::string() : tag.substr(start, stop - start);
}

// Fits text into a double-quoted attribute value. Each character is replaced once, so the '&' of
// an added "&lt;" is not escaped again.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Counts the <testcase> elements of `xml`; false when the report is cut
// short or has no <testsuites>.
bool CountTests(const std::string& xml, Counts* counts) {
  const size_t root = FindElement(xml, "<testsuites", 0, xml.size());
  const size_t root_end = xml.rfind("</testsuites>");
  // The closing root tag comes last, so a report without it was not written to its end.
  if (root == std::string::npos || root_end == std::string::npos || root_end < root) return false;
  for (size_t at = FindElement(xml, "<testcase", root, root_end); at != std::string::npos;
       at = FindElement(xml, "<testcase", at + 1, root_end)) {
    // Relies on '>' being written as &gt; inside attribute values, as GoogleTest does.
    const size_t tag_end = xml.find('>', at);
    if (tag_end == std::string::npos || tag_end > root_end) return false;
    const std::string tag = xml.substr(at, tag_end + 1 - at);
    // A self-closing element has no body: with body_end equal to tag_end, both searches below find
    // nothing.
    size_t body_end = tag_end;
    if (xml[tag_end - 1] != '/') {
      body_end = FindElement(xml, "</testcase", tag_end, root_end);
      if (body_end == std::string::npos) return false;
    }
    const bool failure = FindElement(xml, "<failure", tag_end, body_end) != std::string::npos;
    const bool skip = FindElement(xml, "<skipped", tag_end, body_end) != std::string::npos;
    // Failure is tested first, so a test that both failed and was skipped counts as failed.
    if (failure) {
      ++counts->failed;
    } else if (skip || Attribute(tag, "result") == "skipped" || Attribute(tag, "status") == "notrun") {
      ++counts->skipped;
    } else {
      ++counts->passed;
    }
  }
  return true;
}

// The <testsuite> elements of `xml`, each suite's name prefixed with
// `program` and a dot.
std::string Suites(const std::string& xml, const std::string& program) {
  const size_t root = FindElement(xml, "<testsuites", 0, xml.size());
  const size_t body = xml.find('>', root) + 1;
  const size_t root_end = xml.rfind("</testsuites>");
  std::string suites;
  // Everything before this position is already in `suites`. A suite without a name leaves it in
  // place, and its text goes out with the next piece.
  size_t copied = body;
  for (size_t at = FindElement(xml, "<testsuite", body, root_end); at != std::string::npos;
       at = FindElement(xml, "<testsuite", at + 1, root_end)) {
    const size_t name = xml.find(" name=\"", at);
    const size_t tag_end = xml.find('>', at);
    if (name == std::string::npos || name > tag_end) continue;
    // 7 is the length of the searched text with its space and quote, so the prefix lands just
    // inside the quote: name="Text" becomes name="quorin_e2e.Text".
    const size_t value = name + 7;
    suites += xml.substr(copied, value - copied) + Escaped(program) + ".";
    copied = value;
  }
  suites += xml.substr(copied, root_end - copied);
  return suites;
}

// A suite of one failed test that stands for a run that went wrong.
std::string TroubleSuite(const std::string& program, const std::string& trouble) {
  const std::string name = Escaped(program);
  return "  <testsuite name=\"" + name + ".run\" tests=\"1\" failures=\"1\" disabled=\"0\" skipped=\"0\" " +
         "errors=\"0\">\n    <testcase name=\"" + name +
         "\" status=\"run\" result=\"completed\" classname=\"" + name + ".run\">\n      <failure message=\"" +
         Escaped(trouble) + "\" type=\"\"></failure>\n" + "    </testcase>\n  </testsuite>\n";
}

}  // namespace

Outcome Judge(const std::string& name, unsigned long exit_code, bool report_read, const std::string& report) {
  Outcome outcome;
  outcome.name = name;
  char code[32];
  // Codes above 255 print as eight hex digits, the usual form of a Windows exception code: 3 gives
  // "3", 0xC0000005 gives "0xC0000005".
  std::snprintf(code, sizeof code, exit_code > 255 ? "0x%08lX" : "%lu", exit_code);
  if (!report_read) {
    outcome.trouble = std::string("exited with code ") + code + " and wrote no results";
  } else if (!CountTests(report, &outcome.counts)) {
    // CountTests may have counted some tests before it met the cut. They are dropped, as their
    // suites are not copied either.
    outcome.counts = Counts();
    outcome.trouble = std::string("exited with code ") + code + " and its results are cut short";
  } else {
    outcome.suites = Suites(report, name);
    // A GoogleTest program exits with 1 when a test fails, so a nonzero code needs explaining only
    // if no failure was counted.
    if (exit_code != 0 && outcome.counts.failed == 0) {
      outcome.trouble = std::string("exited with code ") + code + " though no test failed";
    }
  }
  if (!outcome.trouble.empty()) {
    ++outcome.counts.failed;
    outcome.suites += TroubleSuite(name, outcome.trouble);
  }
  return outcome;
}

// The failure added for a trouble is already in its outcome's counts, so plain sums suffice.
Counts Total(const std::vector<Outcome>& outcomes) {
  Counts total;
  for (const Outcome& outcome : outcomes) {
    total.passed += outcome.counts.passed;
    total.failed += outcome.counts.failed;
    total.skipped += outcome.counts.skipped;
  }
  return total;
}

std::string MergedReport(const std::vector<Outcome>& outcomes) {
  const Counts total = Total(outcomes);
  std::string report =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"quorin-tests\" tests=\"" +
      std::to_string(total.passed + total.failed + total.skipped) + "\" failures=\"" +
      std::to_string(total.failed) + "\" skipped=\"" + std::to_string(total.skipped) + "\" errors=\"0\">\n";
  // These are elements with their values already escaped; escaping them here would turn the tags
  // into text.
  for (const Outcome& outcome : outcomes) report += outcome.suites;
  return report + "</testsuites>\n";
}

std::string Summary(const Counts& counts) {
  return std::to_string(counts.passed) + " passed, " + std::to_string(counts.failed) + " failed, " +
         std::to_string(counts.skipped) + " skipped";
}

}  // namespace quorin::kit
