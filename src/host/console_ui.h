// User interface of the command line: message boxes go to standard error as "<title> <text>",
// the progress bar draws on a terminal only. A yes/no question is asked of the person when
// standard input is a terminal; otherwise it is answered no, or yes when assume_yes is set.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "library/ui.h"

namespace cobranca::host {

class ConsoleUi : public Ui {
 public:
  explicit ConsoleUi(std::FILE* err = stderr, std::FILE* in = stdin);
  int message_box(std::string_view title, std::string_view text, BoxKind kind) override;
  void progress_reset(std::size_t maximum) override;
  void progress_step() override;
  void progress_done();

  // A warning or error box was shown during the run, or a question was answered no.
  bool problem_shown = false;
  // Questions are answered yes without asking (--yes).
  bool assume_yes = false;

 private:
  void draw();
  int ask();
  std::FILE* err_;
  std::FILE* in_;
  bool tty_;
  bool in_tty_;
  std::size_t max_ = 0, pos_ = 0;
  int last_percent_ = -1;
};

// Records every box and progress call; for tests.
class RecordingUi : public Ui {
 public:
  struct Box {
    std::string title, text;
    BoxKind kind;
  };
  int message_box(std::string_view title, std::string_view text, BoxKind kind) override {
    boxes.push_back({std::string(title), std::string(text), kind});
    return kind == BoxKind::question ? question_answer : kBoxOk;
  }
  void progress_reset(std::size_t maximum) override {
    progress_max = maximum;
    progress = 0;
  }
  void progress_step() override { ++progress; }

  std::vector<Box> boxes;
  std::size_t progress_max = 0, progress = 0;
  int question_answer = kBoxYes;
};

}  // namespace cobranca::host
