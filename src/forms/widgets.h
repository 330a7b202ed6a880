// Pieces shared by the library's forms: the white tool strip, the flat buttons of its tool bars,
// the form font, and message boxes shown as real dialogs.
#pragma once

#include <QFrame>
#include <QString>
#include <QToolBar>
#include <QToolButton>

#include "library/ui.h"

class QWidget;
class QVBoxLayout;

namespace cobranca::forms {

// "MS Sans Serif" 8 pt, with the metric-compatible faces of this platform behind it.
QFont formFont(int points = 8, bool bold = false);

// The white tool strip at the top of a form: Panel_ToolBar (height 37) holding Panel_TopToolBar
// (a 5-pixel white margin), the tool bar, and Bevel_Panel (3 pixels, a line at the bottom).
struct ToolStrip {
  QFrame* Panel_ToolBar = nullptr;
  QFrame* Panel_TopToolBar = nullptr;
  QToolBar* toolBar = nullptr;
  QFrame* Bevel_Panel = nullptr;
};
ToolStrip makeToolStrip(QWidget* form, QVBoxLayout* formLayout, const QString& toolBarName);

// A flat speed button of a tool bar: navy bold caption, hint, fixed size; with an icon the glyph
// sits above the caption.
QToolButton* makeFlatButton(QWidget* parent, const QString& name, const QString& caption,
                            const QString& hint, int width, int height, const QIcon& icon = QIcon());

// A divider of a tool bar, `width` pixels wide.
QWidget* makeDivider(QWidget* parent, const QString& name, int width);

// Message boxes of the library as modal dialogs with the kind's title and icon.
class DialogUi : public Ui {
 public:
  explicit DialogUi(QWidget* owner = nullptr) : owner_(owner) {}
  int message_box(std::string_view title, std::string_view text, BoxKind kind) override;
  void progress_reset(std::size_t) override {}
  void progress_step() override {}
  void process_messages() override;

 private:
  QWidget* owner_;
};

}  // namespace cobranca::forms
