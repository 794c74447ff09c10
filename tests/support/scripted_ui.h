// Stand-ins for the programs' windows in tests: message boxes that record
// what was shown and answer the questions from a script (the installation's
// boxes and the uninstaller's), a progress bar that counts steps, and the
// whole setup dialog as an installation drives it, with every box and every
// call to its bar recorded in order.
#ifndef QUORIN_TESTS_SUPPORT_SCRIPTED_UI_H_
#define QUORIN_TESTS_SUPPORT_SCRIPTED_UI_H_

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/install_run.h"
#include "core/install_ui.h"
#include "core/uninstall.h"

namespace quorin::testing {

struct ShownBox {
  enum Kind { kOk, kAbortRetryIgnore, kYesNo, kRetryCancel };
  Kind kind;
  Text text;
  Text title;
};

// The boxes shown, and the answers to the questions (Abort/Retry/Ignore,
// Yes/No, Retry/Cancel), in order. A box past the end of the script fails
// the test and is answered Abort (No, Cancel), so that no loop runs on for
// ever.
class BoxScript {
 public:
  explicit BoxScript(std::vector<BoxAnswer> answers) : answers_(std::move(answers)) {}

  // Called with the box's number (from 0) just before each box is answered:
  // a test can change the machine while "the user" reads the box.
  std::function<void(size_t, const ShownBox&)> before_answer;

  const std::vector<ShownBox>& shown() const { return shown_; }
  // How many scripted answers were used.
  size_t answered() const { return next_answer_; }
  // The texts of the boxes shown, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const ShownBox& box : shown_) texts.push_back(box.text.bytes());
    return texts;
  }

 protected:
  void RecordOk(const Text& text, const Text& title) { Record(ShownBox{ShownBox::kOk, text, title}); }
  BoxAnswer RecordAndAnswer(const Text& text, const Text& title,
                            ShownBox::Kind kind = ShownBox::kAbortRetryIgnore) {
    Record(ShownBox{kind, text, title});
    if (next_answer_ >= answers_.size()) {
      ADD_FAILURE() << "unexpected box that asks: " << text.bytes();
      return kind == ShownBox::kYesNo ? BoxAnswer::kNo : BoxAnswer::kAbort;
    }
    return answers_[next_answer_++];
  }
  bool RecordAndAnswerYesNo(const Text& text, const Text& title) {
    return RecordAndAnswer(text, title, ShownBox::kYesNo) == BoxAnswer::kYes;
  }

 private:
  void Record(const ShownBox& box) {
    shown_.push_back(box);
    if (before_answer) before_answer(shown_.size() - 1, box);
  }

  std::vector<BoxAnswer> answers_;
  size_t next_answer_ = 0;
  std::vector<ShownBox> shown_;
};

// The boxes of an installation step or of the uninstaller. A Retry/Cancel
// box answers Retry for kRetry, Cancel for anything else.
class ScriptedMessageBoxes final : public UninstallUi, public BoxScript {
 public:
  ScriptedMessageBoxes(std::initializer_list<BoxAnswer> answers = {}) : BoxScript(answers) {}

  void ShowOk(const Text& text, const Text& title) override { RecordOk(text, title); }
  BoxAnswer AskAbortRetryIgnore(const Text& text, const Text& title) override {
    return RecordAndAnswer(text, title);
  }
  bool AskYesNo(const Text& text, const Text& title) override { return RecordAndAnswerYesNo(text, title); }
  bool AskRetryCancel(const Text& text, const Text& title) override {
    return RecordAndAnswer(text, title, ShownBox::kRetryCancel) == BoxAnswer::kRetry;
  }
};

class CountingProgressBar final : public ProgressBar {
 public:
  void StepIt() override { ++steps; }
  int steps = 0;
};

// The setup dialog as RunInstallation sees it. Each call is logged, in
// order, as one line: "ok TITLE" and "ari TITLE" for the boxes, "bar",
// "range LOW HIGH", "step N", "pos N" and "stepit" for the bar. The log is
// the test's own when it passes one, so that other recorders can write the
// files and registry values of the run between the dialog's lines.
class RecordingUi final : public InstallUi, public BoxScript {
 public:
  using Log = std::vector<std::string>;

  explicit RecordingUi(std::initializer_list<BoxAnswer> answers = {}) : BoxScript(answers), log_(own_log_) {}
  explicit RecordingUi(Log& log, std::initializer_list<BoxAnswer> answers = {})
      : BoxScript(answers), log_(log) {}
  RecordingUi(const RecordingUi&) = delete;
  RecordingUi& operator=(const RecordingUi&) = delete;

  void ShowOk(const Text& text, const Text& title) override {
    log_.push_back("ok " + title.bytes());
    RecordOk(text, title);
  }
  BoxAnswer AskAbortRetryIgnore(const Text& text, const Text& title) override {
    log_.push_back("ari " + title.bytes());
    return RecordAndAnswer(text, title);
  }
  bool AskYesNo(const Text& text, const Text& title) override {
    log_.push_back("yn " + title.bytes());
    return RecordAndAnswerYesNo(text, title);
  }
  void ShowProgressBar() override {
    log_.push_back("bar");
    bar_shown_ = true;
  }
  void SetRange(int low, int high) override {
    log_.push_back("range " + std::to_string(low) + " " + std::to_string(high));
  }
  void SetStep(int step) override { log_.push_back("step " + std::to_string(step)); }
  void SetPos(int position) override { log_.push_back("pos " + std::to_string(position)); }
  void StepIt() override { log_.push_back("stepit"); }

  const Log& log() const { return log_; }
  bool bar_shown() const { return bar_shown_; }
  // Each box shown as "TITLE|TEXT", with "ari " before an Abort/Retry/Ignore
  // box's and "yn " before a Yes/No box's.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes;
    for (const ShownBox& box : shown()) {
      const char* kind = box.kind == ShownBox::kAbortRetryIgnore ? "ari "
                         : box.kind == ShownBox::kYesNo          ? "yn "
                                                                 : "";
      boxes.push_back(kind + box.title.bytes() + "|" + box.text.bytes());
    }
    return boxes;
  }

 private:
  Log own_log_;
  Log& log_;
  bool bar_shown_ = false;
};

}  // namespace quorin::testing

#endif  // QUORIN_TESTS_SUPPORT_SCRIPTED_UI_H_
