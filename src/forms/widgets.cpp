/*
 * Builds the look shared by the forms and shows the library's messages as modal boxes.
 * makeToolStrip appends its panel to the form's layout, so a form calls it before adding what goes
 * below. The widgets made here belong to their Qt parents, and the returned pointers are for
 * access, not for deletion. DialogUi translates a box kind into icon and buttons, and the button
 * pressed into the library's own answer codes.
 */
#include "forms/widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

namespace cobranca::forms {

QFont formFont(int points, bool bold) {
  QFont f;
  f.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "DejaVu Sans"});
  f.setPointSize(points);
  f.setBold(bold);
  return f;
}

ToolStrip makeToolStrip(QWidget* form, QVBoxLayout* formLayout, const QString& toolBarName) {
  ToolStrip s;
  s.Panel_ToolBar = new QFrame(form);
  s.Panel_ToolBar->setObjectName("Panel_ToolBar");
  // The sum of the parts stacked below: 5 for the margin, 29 for the tool bar and 3 for the line.
  // The layout has no margins or spacing, so a change to one height must be carried to this one.
  s.Panel_ToolBar->setFixedHeight(37);
  // Without this a plain frame would not paint the white of its palette.
  s.Panel_ToolBar->setAutoFillBackground(true);
  QPalette white = s.Panel_ToolBar->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::Button, Qt::white);
  s.Panel_ToolBar->setPalette(white);
  auto* strip = new QVBoxLayout(s.Panel_ToolBar);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->setSpacing(0);

  s.Panel_TopToolBar = new QFrame(s.Panel_ToolBar);
  s.Panel_TopToolBar->setObjectName("Panel_TopToolBar");
  s.Panel_TopToolBar->setFixedHeight(5);
  strip->addWidget(s.Panel_TopToolBar);

  s.toolBar = new QToolBar(s.Panel_ToolBar);
  s.toolBar->setObjectName(toolBarName);
  s.toolBar->setFixedHeight(29);
  s.toolBar->setMovable(false);
  s.toolBar->setFloatable(false);
  s.toolBar->setContentsMargins(0, 0, 0, 0);
  s.toolBar->layout()->setSpacing(0);
  s.toolBar->setStyleSheet("QToolBar { background: white; border: none; padding: 0px; spacing: 0px; }");
  strip->addWidget(s.toolBar);

  s.Bevel_Panel = new QFrame(s.Panel_ToolBar);
  s.Bevel_Panel->setObjectName("Bevel_Panel");
  s.Bevel_Panel->setFrameShape(QFrame::HLine);
  s.Bevel_Panel->setFrameShadow(QFrame::Sunken);
  s.Bevel_Panel->setFixedHeight(3);
  strip->addWidget(s.Bevel_Panel);

  formLayout->addWidget(s.Panel_ToolBar);
  return s;
}

QToolButton* makeFlatButton(QWidget* parent, const QString& name, const QString& caption,
                            const QString& hint, int width, int height, const QIcon& icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(caption);
  b->setToolTip(hint);
  b->setAutoRaise(true);
  b->setFixedSize(width, height);
  b->setFont(formFont(8, true));
  QPalette p = b->palette();
  p.setColor(QPalette::ButtonText, QColor(0, 0, 128));
  b->setPalette(p);
  if (!icon.isNull()) {
    b->setIcon(icon);
    b->setIconSize(QSize(20, 20));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  } else {
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  return b;
}

QWidget* makeDivider(QWidget* parent, const QString& name, int width) {
  auto* d = new QWidget(parent);
  d->setObjectName(name);
  d->setFixedWidth(width);
  return d;
}

int DialogUi::message_box(std::string_view title, std::string_view text, BoxKind kind) {
  // Without an owner the box attaches to the active window, which keeps it modal over what the
  // user is looking at.
  QMessageBox box(owner_ ? owner_ : QApplication::activeWindow());
  // A string_view need not end in a zero byte, so the length is passed along.
  box.setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
  box.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  switch (kind) {
    case BoxKind::warning: box.setIcon(QMessageBox::Warning); break;
    case BoxKind::error: box.setIcon(QMessageBox::Critical); break;
    case BoxKind::question: box.setIcon(QMessageBox::Question); break;
    case BoxKind::information: box.setIcon(QMessageBox::Information); break;
  }
  if (kind == BoxKind::question) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Anything other than Yes, closing the box included, counts as No.
    return box.exec() == QMessageBox::Yes ? kBoxYes : kBoxNo;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return kBoxOk;
}

// Pending slots run inside this call, so a caller in the middle of a long job can be re-entered.
void DialogUi::process_messages() { QApplication::processEvents(); }

}  // namespace cobranca::forms
