// TF_ROcorrenciasCliente: the form of FIN102, "Relatório de Ocorrências Cliente". Filters by
// customer, period, occurrence type and motive; Visualiza shows the report in the preview
// window, Imprime prints it.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>

#include "forms/ocorrencias_report.h"
#include "forms/print_form.h"
#include "library/ocorrencias_cliente.h"
#include "library/ui.h"
#include "session/session.h"

namespace cobranca::forms {

class TF_ROcorrenciasCliente : public TCF_Print_Form7 {
  Q_OBJECT

 public:
  // Queries run on the session's main connection; message boxes go to `ui`, real dialogs when
  // none is given.
  explicit TF_ROcorrenciasCliente(Session& session, Ui* ui = nullptr, QWidget* parent = nullptr);
  ~TF_ROcorrenciasCliente() override;

  // Opening rule: non-modal shows the form and returns; modal checks the server clock against
  // the local one first (more than 3 hours apart: warning, not shown) and shows it modally.
  // Answers whether the form was shown.
  bool OpenForm(bool Modal);
  // The computer's clock as the modal opening reads it; the local clock unless set (tests).
  std::optional<DateTime> localClock;
  // Shows the form modally (the modal opening once the clocks agree); answers when it closes.
  std::function<void(TF_ROcorrenciasCliente&)> showModal;

  // The filters as the controls hold them.
  ocorrencias::Filtros filtros() const;
  // Puts filters into the controls (the command line's options).
  void setFiltros(const ocorrencias::Filtros& f);

  // The report of the current filters with its page header filled as before printing; none
  // when the period is refused or no row is found (the message has been shown).
  std::unique_ptr<RelatorioOcorrencias> MontaRelatorio();

  void btnClienteClick();
  void EdtCodigoClienteExit();

  QLabel* lblCliente = nullptr;
  QLineEdit* EdtCodigoCliente = nullptr;
  QToolButton* btnCliente = nullptr;
  QLabel* Lbl_Cliente = nullptr;
  QLabel* lblPeriodo = nullptr;
  QLineEdit* Edt_DataInicial = nullptr;
  QLineEdit* Edt_DataFinal = nullptr;
  QLabel* Label1 = nullptr;
  QCheckBox* CkB_Serasa = nullptr;
  QCheckBox* CkB_SCI = nullptr;
  QCheckBox* CkB_SPC = nullptr;
  QCheckBox* CkB_Sefaz = nullptr;
  QCheckBox* CkB_SCPC_Boa_Vista = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* LCBx_MotivoOcorrencia = nullptr;
  QCheckBox* CkB_ListarOcorrencia = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void B_VisualizaClick(QObject* sender) override;
  void B_ImprimeClick(QObject* sender) override;

 private:
  // Visualiza and Imprime run this one handler; the sender tells which.
  void Relatorio(QObject* sender);
  void FormShow();
  // Fills the report's page header (logo, filter values, check boxes, user, printing date).
  void Rb_RelatorioBeforePrint(RelatorioOcorrencias& report);
  Ui& ui();

  Session& session_;
  Ui* ui_;
  std::unique_ptr<Ui> dialogs_;
  bool logoLoaded_ = false;
  QImage logo_;
};

}  // namespace cobranca::forms
