#include "forms/print_form.h"

#include <QAction>
#include <QApplication>

#include "common/errors.h"
#include "forms/preview.h"

namespace cobranca::forms {

TCF_Print_Form7::TCF_Print_Form7(QWidget* parent) : TCF_Global_Form7(parent) {
  setObjectName("CF_Print_Form7");
  setWindowTitle("Relatorio");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setDesignSize(481, 199);

  B_Visualiza = makeFlatButton(ToolBar1, "B_Visualiza", "&Visualiza", "Exibir o relatório em vídeo", 65, 26);
  B_Imprime = makeFlatButton(ToolBar1, "B_Imprime", "&Imprime", "Imprimir o relatório", 65, 26);
  Template_Separator2 = makeDivider(ToolBar1, "Template_Separator2", 8);
  B_Sair = makeFlatButton(ToolBar1, "B_Sair", "&Sair", "Fechar a janela", 65, 26);
  ToolBar1->addWidget(B_Visualiza);
  ToolBar1->addWidget(B_Imprime);
  ToolBar1->addWidget(Template_Separator2);
  ToolBar1->addWidget(B_Sair);

  PrintDialog1 = new QPrintDialog(&printer, this);
  PrintDialog1->setObjectName("PrintDialog1");
  PrintDialog1->setOption(QAbstractPrintDialog::PrintPageRange, true);

  // Print_PopupMenu: the form's context menu; its shortcuts click the buttons.
  auto item = [&](const char* name, const char* caption, const char* key, QToolButton* button) {
    auto* a = new QAction(QString::fromUtf8(caption), this);
    a->setObjectName(name);
    a->setShortcut(QKeySequence(key));
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, button, &QToolButton::click);
    addAction(a);
    return a;
  };
  Visualiza1 = item("Visualiza1", "&Visualiza", "Ctrl+I", B_Visualiza);
  Imprime1 = item("Imprime1", "&Imprime", "Ctrl+P", B_Imprime);
  auto* n2 = new QAction(this);
  n2->setObjectName("N2");
  n2->setSeparator(true);
  addAction(n2);
  Sair1 = item("Sair1", "&Sair", "Ctrl+F4", B_Sair);
  setContextMenuPolicy(Qt::ActionsContextMenu);

  // The click guard: pending messages run once, then the buttons' own handlers are kept aside
  // and each click runs them through the guard.
  QCoreApplication::processEvents();
  EventoVisualizaFilho = [this](QObject* sender) { B_VisualizaClick(sender); };
  EventoImprimeFilho = [this](QObject* sender) { B_ImprimeClick(sender); };
  BotaoClicado = false;
  connect(B_Visualiza, &QToolButton::clicked, this, [this] { guardedClick(EventoVisualizaFilho, B_Visualiza); });
  connect(B_Imprime, &QToolButton::clicked, this, [this] { guardedClick(EventoImprimeFilho, B_Imprime); });
  connect(B_Sair, &QToolButton::clicked, this, &QDialog::close);
}

TCF_Print_Form7::~TCF_Print_Form7() = default;

void TCF_Print_Form7::Guard(const ClickHandler& handler, QObject* sender) {
  // An edit box being left runs its exit handling before the action.
  if (QWidget* f = focusWidget()) f->clearFocus();
  if (BotaoClicado) throw SilentAbort();
  BotaoClicado = true;
  try {
    if (handler) handler(sender);
  } catch (...) {
    BotaoClicado = false;
    throw;
  }
  BotaoClicado = false;
}

void TCF_Print_Form7::guardedClick(const ClickHandler& handler, QObject* sender) {
  // Exceptions stop here, at the event loop's edge: a silent abort shows nothing, any other
  // error is shown as the application shows unhandled errors.
  try {
    Guard(handler, sender);
  } catch (const SilentAbort&) {
  } catch (const std::exception& e) {
    DialogUi ui(this);
    ShowMessageBox(ui, e.what(), static_cast<int>(BoxKind::error));
  }
}

void TCF_Print_Form7::Preview(QObject* Sender, Report* report) {
  (void)Sender;
  F_Preview7 = new TCF_Preview7(nullptr);
  try {
    F_Preview7->Execute(report);
  } catch (...) {
    delete F_Preview7;
    F_Preview7 = nullptr;
    throw;
  }
  delete F_Preview7;
  F_Preview7 = nullptr;
}

void TCF_Print_Form7::B_ConfiguraClick() { PrintDialog1->exec(); }

void TCF_Print_Form7::ToolButton6Click() { close(); }

}  // namespace cobranca::forms
