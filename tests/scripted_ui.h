// Stand-ins for the setup dialog in tests: message boxes that record what
// was shown and answer from a script, and a progress bar that counts steps.
#ifndef QUORIN_TESTS_SCRIPTED_UI_H_
#define QUORIN_TESTS_SCRIPTED_UI_H_

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/install_ui.h"

namespace quorin::testing {

struct ShownBox {
  enum Kind { kOk, kAbortRetryIgnore };
  Kind kind;
  Text text;
  Text title;
};

class ScriptedMessageBoxes final : public MessageBoxes {
 public:
  // The answers to the Abort/Retry/Ignore boxes, in order. A box past the
  // end of the script fails the test and is answered Abort, so that no
  // loop runs on for ever.
  ScriptedMessageBoxes(std::initializer_list<BoxAnswer> answers = {}) : answers_(answers) {}

  // Called with the box's number (from 0) just before each box is answered:
  // a test can change the machine while "the user" reads the box.
  std::function<void(size_t, const ShownBox&)> before_answer;

  void ShowOk(const Text& text, const Text& title) override {
    Record(ShownBox{ShownBox::kOk, text, title});
  }

  BoxAnswer AskAbortRetryIgnore(const Text& text, const Text& title) override {
    Record(ShownBox{ShownBox::kAbortRetryIgnore, text, title});
    if (next_answer_ >= answers_.size()) {
      ADD_FAILURE() << "unexpected Abort/Retry/Ignore box: " << text.bytes();
      return BoxAnswer::kAbort;
    }
    return answers_[next_answer_++];
  }

  const std::vector<ShownBox>& shown() const { return shown_; }
  // How many scripted answers were used.
  size_t answered() const { return next_answer_; }

 private:
  void Record(const ShownBox& box) {
    shown_.push_back(box);
    if (before_answer) before_answer(shown_.size() - 1, box);
  }

  std::vector<BoxAnswer> answers_;
  size_t next_answer_ = 0;
  std::vector<ShownBox> shown_;
};

class CountingProgressBar final : public ProgressBar {
 public:
  void StepIt() override { ++steps; }
  int steps = 0;
};

}  // namespace quorin::testing

#endif  // QUORIN_TESTS_SCRIPTED_UI_H_
