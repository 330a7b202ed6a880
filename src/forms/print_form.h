// TCF_Print_Form7: base of the report forms. Visualiza / Imprime / Sair, a guard that drops a
// second click while an action runs, and the preview of a report.
#pragma once

#include <functional>

#include <QPrintDialog>
#include <QPrinter>

#include "forms/global_form.h"
#include "forms/report.h"

namespace cobranca::forms {

class TCF_Print_Form7 : public TCF_Global_Form7 {
  Q_OBJECT

 public:
  using ClickHandler = std::function<void(QObject* sender)>;

  explicit TCF_Print_Form7(QWidget* parent = nullptr);
  ~TCF_Print_Form7() override;

  // Shows the report in a preview window owned by the application and frees it when it closes.
  void Preview(QObject* Sender, Report* report);

  // A Visualiza or Imprime action is running.
  bool BotaoClicado = false;
  // The form's own click handlers of B_Visualiza and B_Imprime, run under the guard.
  ClickHandler EventoVisualizaFilho;
  ClickHandler EventoImprimeFilho;

  // Runs `handler` under the click guard: the focus leaves every control first; while another
  // action runs the click is dropped by a silent abort; BotaoClicado is reset however it ends.
  void Guard(const ClickHandler& handler, QObject* sender);

  QToolButton* B_Visualiza = nullptr;
  QToolButton* B_Imprime = nullptr;
  QWidget* Template_Separator2 = nullptr;
  QToolButton* B_Sair = nullptr;
  QAction* Visualiza1 = nullptr;
  QAction* Imprime1 = nullptr;
  QAction* Sair1 = nullptr;
  QPrinter printer;
  QPrintDialog* PrintDialog1 = nullptr;

  // For derived forms to bind: the print dialog, and closing the form.
  void B_ConfiguraClick();
  void ToolButton6Click();

 protected:
  // The derived form's click handlers (empty here).
  virtual void B_VisualizaClick(QObject* sender) { (void)sender; }
  virtual void B_ImprimeClick(QObject* sender) { (void)sender; }

 private:
  void guardedClick(const ClickHandler& handler, QObject* sender);
};

}  // namespace cobranca::forms
