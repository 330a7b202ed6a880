/*
 * Writes boxes, questions and a progress bar to err_ and reads answers from in_. message_box
 * records refusals in problem_shown for the caller to read after the run. progress_reset has to
 * come before the steps, as it sets the maximum that draw measures against.
 */
#include "host/console_ui.h"

#include <unistd.h>

namespace cobranca::host {

ConsoleUi::ConsoleUi(std::FILE* err, std::FILE* in)
    : err_(err), in_(in), tty_(isatty(fileno(err)) != 0), in_tty_(in && isatty(fileno(in)) != 0) {}

int ConsoleUi::message_box(std::string_view title, std::string_view text, BoxKind kind) {
  if (tty_ && max_ > 0) std::fputc('\n', err_);
  std::fprintf(err_, "%.*s %.*s\n", static_cast<int>(title.size()), title.data(),
               static_cast<int>(text.size()), text.data());
  if (kind == BoxKind::warning || kind == BoxKind::error) problem_shown = true;
  if (kind != BoxKind::question) return kBoxOk;
  const int answer = ask();
  // A no counts as a refusal, like an error box.
  if (answer != kBoxYes) problem_shown = true;
  return answer;
}

int ConsoleUi::ask() {
  if (assume_yes) {
    std::fputs("(yes: --yes)\n", err_);
    return kBoxYes;
  }
  if (!in_tty_) {
    std::fputs("(no: not asked off a terminal; --yes answers yes)\n", err_);
    return kBoxNo;
  }
  std::fputs("[s/N] ", err_);
  std::fflush(err_);
  char reply[64];
  if (!std::fgets(reply, sizeof reply, in_)) return kBoxNo;
  const char c = reply[0];
  // Only the first character counts, so "sim" and "yes" agree and an empty line means no.
  return (c == 's' || c == 'S' || c == 'y' || c == 'Y') ? kBoxYes : kBoxNo;
}

void ConsoleUi::progress_reset(std::size_t maximum) {
  max_ = maximum;
  pos_ = 0;
  last_percent_ = -1;
  draw();
}

void ConsoleUi::progress_step() {
  ++pos_;
  draw();
}

void ConsoleUi::draw() {
  if (!tty_ || max_ < 1000) return;
  const int percent = static_cast<int>(pos_ * 100 / max_);
  // Redraws only when the whole percent changes: with a maximum of 2000, every 20 steps. At 500
  // the bar shows 25% as 6 signs.
  if (percent == last_percent_) return;
  last_percent_ = percent;
  const int bar = percent / 4;
  std::fprintf(err_, "\r[%-25.*s] %3d%% (%zu/%zu)", bar, "=========================", percent,
               pos_, max_);
  std::fflush(err_);
}

void ConsoleUi::progress_done() {
  if (tty_ && max_ >= 1000 && last_percent_ >= 0) std::fputc('\n', err_);
  max_ = 0;
}

}  // namespace cobranca::host
