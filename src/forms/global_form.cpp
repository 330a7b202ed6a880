/*
 * Builds the shell shared by derived forms, a tool strip above an empty client area, and turns
 * Enter into a move to the next control. The constructor installs the form as an event filter on
 * the whole application and the destructor takes it off, so eventFilter also receives other
 * windows' events and has to pick out its own. The two flag functions stand apart: they change the
 * dataset passed in and no form state.
 */
#include "forms/global_form.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace cobranca::forms {

FlaggedField* FlaggedDataSet::field(const QString& name) {
  for (auto& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

TCF_Global_Form7::TCF_Global_Form7(QWidget* parent) : QDialog(parent) {
  setObjectName("CF_Global_Form7");
  setWindowTitle("<Inserir um Título>");
  setFont(formFont());
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  strip = makeToolStrip(this, layout, "ToolBar1");
  ToolBar1 = strip.toolBar;
  Template_Separator1 = makeDivider(ToolBar1, "Template_Separator1", 4);
  ToolBar1->addWidget(Template_Separator1);
  Panel_Separator_1 = new QFrame(ToolBar1);
  Panel_Separator_1->setObjectName("Panel_Separator_1");
  Panel_Separator_1->setFixedWidth(1);
  ToolBar1->addWidget(Panel_Separator_1);

  client_ = new QWidget(this);
  client_->setObjectName("ClientArea");
  layout->addWidget(client_, 1);

  setDesignSize(615, 335);
  qApp->installEventFilter(this);
}

TCF_Global_Form7::~TCF_Global_Form7() { qApp->removeEventFilter(this); }

void TCF_Global_Form7::setDesignSize(int width, int height) {
  setFixedSize(width, height);
  // rect() already has the new size here, so a later call with another size centres again. 615 x
  // 335 has its centre at (307, 167), which is taken off the screen's centre.
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

bool TCF_Global_Form7::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  // The focused control's key only: a key that it leaves passes on to its parents unchanged.
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w->window() != this || w != QApplication::focusWidget()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Only the Enter character; Ctrl+Enter is another character.
  if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
      (key->modifiers() & Qt::ControlModifier))
    return false;
  if (auto* grid = qobject_cast<QAbstractItemView*>(w); grid && grid->model()) {
    // In a grid Enter moves to the next column and wraps to the first; the grid still gets it.
    const QModelIndex at = grid->currentIndex();
    const int row = at.isValid() ? at.row() : 0;
    const int last = grid->model()->columnCount() - 1;
    // With three columns, 0 goes to 1 and 2 wraps to 0 on the same row. Without a current cell the
    // move goes to row 0, column 0; an empty model has no such cell and the selection stays.
    const int column = at.isValid() && at.column() < last ? at.column() + 1 : 0;
    const QModelIndex to = grid->model()->index(row, column);
    if (to.isValid()) grid->setCurrentIndex(to);
    return false;
  }
  // Anywhere else the key is dropped and the focus moves to the next control.
  focusNextChild();
  // Consuming the key also keeps it from reaching the dialog, where Enter would press the default
  // button.
  return true;
}

void TCF_Global_Form7::SetFlagField(FlaggedDataSet& DataSet, const QStringList& Field, ProviderFlags Flags) {
  for (const QString& name : Field)
    if (FlaggedField* f = DataSet.field(name)) {
      f->providerFlags = Flags;
      f->required = false;
    }
}

void TCF_Global_Form7::SetFlagKey(FlaggedDataSet& DataSet, const QStringList& Keys) {
  for (FlaggedField& f : DataSet.fields) {
    // A key field ends at 1 + 2 + 4 = 7 whatever it had; another field at the default 3 drops to 1
    // and keeps its remaining bits.
    if (Keys.contains(f.name, Qt::CaseSensitive))
      f.providerFlags = flags({ProviderFlag::InUpdate, ProviderFlag::InWhere, ProviderFlag::InKey});
    else
      f.providerFlags &= ~static_cast<unsigned>(ProviderFlag::InWhere);
  }
}

}  // namespace cobranca::forms
