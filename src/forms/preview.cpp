/*
 * Builds and drives the report preview window. The ReportViewer holds the report, the page and the
 * zoom; buttons, menu shortcuts and the page box send it commands, and its signals bring the page
 * number and status text back. Execute gives it a report and runs the window modally. Generating
 * all pages is put off until the page box first gets the focus in a showing, which Executed
 * records and showEvent resets.
 */
#include "forms/preview.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "forms/widgets.h"

namespace cobranca::forms {

TCF_Preview7* F_Preview7 = nullptr;

namespace {

const QLocale& brazil() {
  static const QLocale l(QLocale::Portuguese, QLocale::Brazil);
  return l;
}

QFrame* loweredPanel(QWidget* parent, const QString& name, int w, int h) {
  auto* f = new QFrame(parent);
  f->setObjectName(name);
  f->setFrameShape(QFrame::Panel);
  f->setFrameShadow(QFrame::Sunken);
  f->setFixedSize(w, h);
  return f;
}

QLabel* panelTitle(QWidget* parent, const QString& name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setAlignment(Qt::AlignHCenter);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, QColor(0, 0, 128));
  l->setPalette(p);
  return l;
}

}  // namespace

// The widgets are children of the window or of its panels, so Qt deletes them with it and the
// member pointers own nothing. Signals are connected last, once the widgets they join exist.
TCF_Preview7::TCF_Preview7(QWidget* parent) : QDialog(parent) {
  setObjectName("CF_Preview7");
  setWindowTitle("Visualização");
  setFont(formFont());
  // Replaces the default dialog flags, so that the window has minimize and maximize buttons.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  resize(941, 658);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setFixedHeight(55);
  ToolBar1->setMovable(false);
  ToolBar1->setStyleSheet("QToolBar#ToolBar1 { border-bottom: 1px solid palette(mid); spacing: 2px; padding: 2px; }");
  layout->addWidget(ToolBar1);

  QStyle* st = style();
  B_Sair = makeFlatButton(ToolBar1, "B_Sair", "&Sair", "Fechar a janela", 65, 50,
                          st->standardIcon(QStyle::SP_DialogCloseButton));
  B_Imprime = makeFlatButton(ToolBar1, "B_Imprime", "&Imprime", "Imprimir o relatório", 65, 50,
                             st->standardIcon(QStyle::SP_FileDialogDetailedView));
  B_SalvaPDF = makeFlatButton(ToolBar1, "B_SalvaPDF", "P&DF", "Salvar o relatório em PDF", 65, 50,
                              st->standardIcon(QStyle::SP_DialogSaveButton));
  ToolButton7 = makeDivider(ToolBar1, "ToolButton7", 8);
  ToolBar1->addWidget(B_Sair);
  ToolBar1->addWidget(B_Imprime);
  ToolBar1->addWidget(B_SalvaPDF);
  ToolBar1->addWidget(ToolButton7);

  // Paging panel: title, then first / prior / page box / next / last.
  Panel2 = loweredPanel(ToolBar1, "Panel2", 155, 49);
  auto* pv = new QVBoxLayout(Panel2);
  pv->setContentsMargins(3, 2, 3, 2);
  pv->setSpacing(1);
  Label2 = panelTitle(Panel2, "Label2", "Paginação");
  pv->addWidget(Label2);
  auto* ph = new QHBoxLayout;
  ph->setSpacing(1);
  auto nav = [&](const char* name, const char* hint, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(Panel2);
    b->setObjectName(name);
    b->setToolTip(QString::fromUtf8(hint));
    b->setAutoRaise(true);
    b->setFixedSize(25, 25);
    b->setIcon(st->standardIcon(icon));
    // A click must not take the focus from the page box: its FocusOut would first jump to the
    // number typed there, and the button would then move from that page.
    b->setFocusPolicy(Qt::NoFocus);
    ph->addWidget(b);
    return b;
  };
  SpeedButton3 = nav("SpeedButton3", "Primeira página", QStyle::SP_MediaSkipBackward);
  SpeedButton4 = nav("SpeedButton4", "Página anterior", QStyle::SP_MediaSeekBackward);
  NumEdit1 = new QLineEdit(Panel2);
  NumEdit1->setObjectName("NumEdit1");
  NumEdit1->setToolTip("Ir para a página ...");
  NumEdit1->setAlignment(Qt::AlignCenter);
  NumEdit1->setFixedWidth(34);
  NumEdit1->setFont(formFont(10, true));
  NumEdit1->setText("1");
  ph->addWidget(NumEdit1);
  SpeedButton5 = nav("SpeedButton5", "Próxima página", QStyle::SP_MediaSeekForward);
  SpeedButton6 = nav("SpeedButton6", "Última página", QStyle::SP_MediaSkipForward);
  pv->addLayout(ph);
  ToolBar1->addWidget(Panel2);

  Panel3 = loweredPanel(ToolBar1, "Panel3", 138, 49);
  auto* zv = new QVBoxLayout(Panel3);
  zv->setContentsMargins(6, 2, 6, 4);
  zv->setSpacing(2);
  Label3 = panelTitle(Panel3, "Label3", "Zoom");
  zv->addWidget(Label3);
  AdrockComboBox1 = new QComboBox(Panel3);
  AdrockComboBox1->setObjectName("AdrockComboBox1");
  AdrockComboBox1->setToolTip("Zoom");
  AdrockComboBox1->setFixedWidth(124);
  // applyZoom compares these texts literally, so a caption changed here must be changed there as
  // well. The first item is the one showEvent selects.
  AdrockComboBox1->addItems({"Largura da Página", "Página Inteira", "Tamanho Normal", "10%", "25%", "50%",
                             "75%", "100%", "150%"});
  zv->addWidget(AdrockComboBox1);
  ToolBar1->addWidget(Panel3);

  ppViewer1 = new ReportViewer(this);
  ppViewer1->setZoomPercentage(100);
  ppViewer1->setZoomSetting(ReportViewer::ZoomSetting::PageWidth);
  layout->addWidget(ppViewer1, 1);

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(15);
  auto* sh = new QHBoxLayout(Panel1);
  sh->setContentsMargins(4, 0, 4, 0);
  L_Status = new QLabel("...", Panel1);
  L_Status->setObjectName("L_Status");
  L_Status->setFont(formFont(8, true));
  sh->addWidget(L_Status);
  layout->addWidget(Panel1);

  // PopupMenu1: the window's context menu and its shortcuts.
  auto item = [&](const char* name, const char* caption, const QKeySequence& key, auto action) {
    auto* a = new QAction(QString::fromUtf8(caption), this);
    a->setObjectName(name);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, action);
    // Adding the action to the window makes its shortcut active and, with the ActionsContextMenu
    // policy set below, lists it in the context menu in the order of these calls.
    addAction(a);
    return a;
  };
  auto separator = [&](const char* name) {
    auto* s = new QAction(this);
    s->setObjectName(name);
    s->setSeparator(true);
    addAction(s);
  };
  // Going through the button keeps one path for both, and click() does nothing while the button is
  // disabled.
  Imprime1 = item("Imprime1", "Imprime", QKeySequence("Ctrl+P"), [this] { B_Imprime->click(); });
  separator("N1");
  Irparapgina1 = item("Irparapgina1", "Ir para página ...", QKeySequence("Ctrl+G"), [this] { NumEdit1->setFocus(); });
  Zoom1 = item("Zoom1", "Zoom", QKeySequence("Ctrl+Z"), [this] { AdrockComboBox1->setFocus(); });
  SalvaPDF1 = item("SalvaPDF1", "Salvar em PDF ...", QKeySequence("Ctrl+S"), [this] { B_SalvaPDF->click(); });
  separator("N3");
  Sair1 = item("Sair1", "Sair", QKeySequence(Qt::Key_Escape), [this] { B_Sair->click(); });
  setContextMenuPolicy(Qt::ActionsContextMenu);

  connect(SpeedButton3, &QToolButton::clicked, ppViewer1, &ReportViewer::FirstPage);
  connect(SpeedButton4, &QToolButton::clicked, ppViewer1, &ReportViewer::PriorPage);
  connect(SpeedButton5, &QToolButton::clicked, ppViewer1, &ReportViewer::NextPage);
  connect(SpeedButton6, &QToolButton::clicked, ppViewer1, &ReportViewer::LastPage);
  connect(B_Imprime, &QToolButton::clicked, ppViewer1, &ReportViewer::Print);
  connect(B_SalvaPDF, &QToolButton::clicked, this, &TCF_Preview7::saveAsPdf);
  connect(B_Sair, &QToolButton::clicked, this, &QDialog::close);
  connect(ppViewer1, &ReportViewer::pageChanged, this, &TCF_Preview7::showPageNumber);
  connect(ppViewer1, &ReportViewer::statusChanged, L_Status, &QLabel::setText);
  // Connected after addItems, which selects the first item by itself and would otherwise call
  // applyZoom before ppViewer1 exists. Choosing a zoom moves the focus to the page box, and that
  // also generates the pages if this showing has not done so yet.
  connect(AdrockComboBox1, &QComboBox::currentIndexChanged, this, [this](int) {
    applyZoom(AdrockComboBox1->currentText());
    NumEdit1->setFocus();
  });
  // The filter sees the focus and key events of the page box before the box itself does.
  NumEdit1->installEventFilter(this);
}

TCF_Preview7::~TCF_Preview7() = default;

// Returns when the window closes. The report must stay alive until then, because paging, printing
// and saveAsPdf reach it through the viewer.
void TCF_Preview7::Execute(Report* report) {
  ppViewer1->setReport(report);
  // Adds the maximized state and keeps the other state bits.
  setWindowState(windowState() | Qt::WindowMaximized);
  exec();
}

void TCF_Preview7::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A new showing may bring another report, so the next entry into the page box has to generate
  // pages again.
  Executed = false;
  // The viewer has the focus first: the pages are generated when the page box is entered.
  ppViewer1->setFocus();
  // The list shows its first item; the viewer keeps its zoom.
  const QSignalBlocker quiet(AdrockComboBox1);
  // With signals on, a changed index would set the zoom to page width and move the focus to the
  // page box, generating the pages at once.
  AdrockComboBox1->setCurrentIndex(0);
}

// Percentages need no case of their own: "75%" loses its last character and gives 75. A text that
// matches nothing leaves the zoom alone.
void TCF_Preview7::applyZoom(const QString& item) {
  if (item == "Largura da Página") ppViewer1->setZoomSetting(ReportViewer::ZoomSetting::PageWidth);
  else if (item == "Página Inteira") ppViewer1->setZoomSetting(ReportViewer::ZoomSetting::WholePage);
  else if (item == "Tamanho Normal") ppViewer1->setZoomPercentage(100);
  else if (item.endsWith('%')) ppViewer1->setZoomPercentage(item.chopped(1).toInt());
}

// The Brazilian format groups thousands with a dot, so page 1234 is shown as 1.234.
void TCF_Preview7::showPageNumber(int page) { NumEdit1->setText(brazil().toString(page)); }

// Reads only the digits, so 1.234 gives 1234 and a box without digits gives 0. Nine digits at most
// keep the number within an int; a longer one would fail in toInt and give 0.
int TCF_Preview7::typedPage() const {
  QString digits;
  for (QChar c : NumEdit1->text())
    if (c.isDigit()) digits.append(c);
  return digits.left(9).toInt();
}

void TCF_Preview7::saveAsPdf() {
  Report* r = ppViewer1->report();
  // There is nothing to save before a report is set; further down, an empty path means that the
  // file dialog was cancelled.
  if (!r) return;
  const QString path = QFileDialog::getSaveFileName(this, "Salvar em PDF", r->title() + ".pdf", "PDF (*.pdf)");
  if (path.isEmpty()) return;
  if (!saveReportPdf(*r, path)) {
    DialogUi ui(this);
    ShowMessageBox(ui, "Não foi possível gravar o arquivo " + path.toStdString(), static_cast<int>(BoxKind::error));
  }
}

// Answering true swallows the event. Focus events are passed on so that the line edit still does
// its own work, and keys are swallowed only when pageBoxKey has used them.
bool TCF_Preview7::eventFilter(QObject* watched, QEvent* event) {
  if (watched != NumEdit1) return false;
  switch (event->type()) {
    case QEvent::FocusIn:
      // The first time the page box is entered in a showing, every page is generated.
      if (!Executed) {
        ppViewer1->GenerateAll();
        Executed = true;
      }
      return false;
    case QEvent::FocusOut:
      // Leaving the box acts like Enter. The box is then rewritten with the page the viewer is
      // really on, which replaces an entry that led nowhere.
      ppViewer1->GotoPage(typedPage());
      showPageNumber(ppViewer1->AbsolutePageNo());
      return false;
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(event);
      return pageBoxKey(k->key(), k->modifiers());
    }
    default:
      return false;
  }
}

// Keys pressed in the page box steer the viewer, so a person can read the whole report without
// leaving the box. Answers whether the key was used.
bool TCF_Preview7::pageBoxKey(int key, Qt::KeyboardModifiers modifiers) {
  ReportViewer& v = *ppViewer1;
  // The keypad bit is ignored, so Ctrl+End on the numeric keypad counts too; Ctrl together with
  // Shift does not.
  const bool onlyCtrl = (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      v.GotoPage(typedPage());
      showPageNumber(v.AbsolutePageNo());
      // Taken here so that Enter does not go on to the dialog's own handling of that key.
      return true;
    case Qt::Key_PageUp:
      // Scrolls ten steps at a time and turns the page only when the position is exactly 0. With a
      // step of 20, a press at 300 asks for position 100.
      if (v.verticalPosition() != 0) {
        v.setVerticalPosition(v.verticalPosition() - 10 * v.verticalIncrement());
      } else {
        v.PriorPage();
        // Lands at the foot of the previous page, so that reading goes on upwards without a gap.
        v.setVerticalPosition(v.verticalBottom());
      }
      return true;
    case Qt::Key_PageDown:
      // The mirror of PageUp: at the bottom it turns to the top of the next page. When the bottom
      // position is 0, a press at the top turns the page at once.
      if (v.verticalPosition() == v.verticalBottom()) {
        v.NextPage();
        v.setVerticalPosition(0);
      } else {
        v.setVerticalPosition(v.verticalPosition() + 10 * v.verticalIncrement());
      }
      return true;
    case Qt::Key_End:
      // Ctrl moves through the report, the plain key within the current page; Home works the same
      // way.
      if (onlyCtrl) v.LastPage();
      else v.setVerticalPosition(v.verticalBottom());
      return true;
    case Qt::Key_Home:
      if (onlyCtrl) v.FirstPage();
      else v.setVerticalPosition(0);
      return true;
    case Qt::Key_Left:
      // The arrows scroll the page and do not move the cursor in the box.
      v.setHorizontalPosition(v.horizontalPosition() - v.horizontalIncrement());
      return true;
    case Qt::Key_Right:
      v.setHorizontalPosition(v.horizontalPosition() + v.horizontalIncrement());
      return true;
    case Qt::Key_Up:
      v.setVerticalPosition(v.verticalPosition() - v.verticalIncrement());
      return true;
    case Qt::Key_Down:
      v.setVerticalPosition(v.verticalPosition() + v.verticalIncrement());
      return true;
    default:
      // Digits, Backspace and other keys go on to the line edit, so a page number can be typed.
      return false;
  }
}

}  // namespace cobranca::forms
