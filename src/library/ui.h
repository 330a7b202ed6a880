// The user interface the library talks to: modal message boxes and a progress bar.
// The command line prints, tests record, the forms show real dialogs.
#pragma once

#include <string>
#include <string_view>

namespace cobranca {

enum class BoxKind { warning = 0, error = 1, question = 2, information = 3 };

// Answers of a message box.
inline constexpr int kBoxOk = 1;
inline constexpr int kBoxYes = 6;
inline constexpr int kBoxNo = 7;

class Ui {
 public:
  virtual ~Ui() = default;
  // Shows a modal box with the kind's title; answers the button pressed.
  virtual int message_box(std::string_view title, std::string_view text, BoxKind kind) = 0;
  // Progress bar of the return screen.
  virtual void progress_reset(std::size_t maximum) = 0;
  virtual void progress_step() = 0;
  // Lets the interface repaint during long work.
  virtual void process_messages() {}
};

std::string_view box_title(BoxKind kind);

// Shows a box of kind 0 to 3 with its title and answers its result; any other kind shows
// nothing and answers 0.
int ShowMessageBox(Ui& ui, std::string_view text, int kind);

}  // namespace cobranca
