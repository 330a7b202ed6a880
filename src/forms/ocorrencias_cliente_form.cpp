/*
 * Collects the filters of the client occurrence report and turns them into a printed or previewed
 * document. The constructor lays out the controls in the base form's client area, and each show
 * refills the reason list from the database. Both report buttons lead to Relatorio: MontaRelatorio
 * reads the filters, checks the period, queries the rows and builds the report, and the sender
 * then decides between printer and preview. The report's header is read from the same controls as
 * the filters, so both must be taken from one state of the form.
 */
#include "forms/ocorrencias_cliente_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QVBoxLayout>

#include "forms/preview.h"
#include "forms/search_dialog.h"
#include "library/search_helpers.h"

namespace cobranca::forms {
namespace {

// The length is passed along, so the view need not end in a null character.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// A masked date box's date: none when empty or not a valid dd/mm/yyyy.
std::optional<DateTime> date_of(const QLineEdit* box) {
  const QString t = box->text().trimmed();
  // An untouched box yields "//", since text() drops the mask's blanks: that splits into three
  // empty parts and fails at toInt below, not at the count. "05/03/2024" gives d = 5, m = 3, y =
  // 2024.
  const QStringList parts = t.split(QLatin1Char('/'));
  if (parts.size() != 3) return std::nullopt;
  bool d_ok = false, m_ok = false, y_ok = false;
  const int d = parts[0].toInt(&d_ok), m = parts[1].toInt(&m_ok), y = parts[2].toInt(&y_ok);
  if (!d_ok || !m_ok || !y_ok) return std::nullopt;
  return DateTime::make(y, m, d);
}

// A missing date becomes 0, because the period check takes plain numbers.
double day_number(const std::optional<DateTime>& d) {
  return d ? static_cast<double>(d->day_number()) : 0.0;
}

QLabel* label(QWidget* parent, const char* name, const char* caption) {
  auto* l = new QLabel(QString::fromUtf8(caption), parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

QCheckBox* check(QWidget* parent, const char* name, const char* caption, bool checked) {
  auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setChecked(checked);
  return c;
}

}  // namespace

TF_ROcorrenciasCliente::TF_ROcorrenciasCliente(Session& session, Ui* ui, QWidget* parent)
    : TCF_Print_Form7(parent), session_(session), ui_(ui) {
  setObjectName(QStringLiteral("F_ROcorrenciasCliente"));
  setWindowTitle(QString::fromUtf8("FIN102 - Relatório de Ocorrências Cliente"));

  QWidget* area = clientArea();
  auto* grid = new QGridLayout(area);
  grid->setContentsMargins(12, 8, 12, 8);
  grid->setVerticalSpacing(2);

  lblCliente = label(area, "lblCliente", "Cliente");
  EdtCodigoCliente = new QLineEdit(area);
  EdtCodigoCliente->setObjectName(QStringLiteral("EdtCodigoCliente"));
  EdtCodigoCliente->setAlignment(Qt::AlignRight);
  // Negative codes can be typed; like 0 they stand for all clients (see EdtCodigoClienteExit).
  EdtCodigoCliente->setValidator(new QIntValidator(-999999999, 999999999, EdtCodigoCliente));
  EdtCodigoCliente->setFixedWidth(80);
  btnCliente = new QToolButton(area);
  btnCliente->setObjectName(QStringLiteral("btnCliente"));
  btnCliente->setAutoRaise(true);
  btnCliente->setText(QStringLiteral("..."));
  // Without focus the button stays out of the Tab and Enter chain, and clicking it does not take
  // the focus from the code box.
  btnCliente->setFocusPolicy(Qt::NoFocus);
  Lbl_Cliente = label(area, "Lbl_Cliente", "< Todos >");
  QFont bold = Lbl_Cliente->font();
  bold.setBold(true);
  Lbl_Cliente->setFont(bold);
  Lbl_Cliente->setStyleSheet(QStringLiteral("color: navy"));
  auto* cliente_row = new QHBoxLayout;
  cliente_row->addWidget(EdtCodigoCliente);
  cliente_row->addWidget(btnCliente);
  cliente_row->addWidget(Lbl_Cliente, 1);
  grid->addWidget(lblCliente, 0, 0, 1, 2);
  grid->addLayout(cliente_row, 1, 0, 1, 2);

  lblPeriodo = label(area, "lblPeriodo", "Período");
  Edt_DataInicial = new QLineEdit(area);
  Edt_DataInicial->setObjectName(QStringLiteral("Edt_DataInicial"));
  Edt_DataFinal = new QLineEdit(area);
  Edt_DataFinal->setObjectName(QStringLiteral("Edt_DataFinal"));
  for (QLineEdit* box : {Edt_DataInicial, Edt_DataFinal}) {
    box->setInputMask(QStringLiteral("99/99/9999;_"));
    box->setFixedWidth(80);
  }
  auto* periodo_row = new QHBoxLayout;
  periodo_row->addWidget(Edt_DataInicial);
  periodo_row->addWidget(new QLabel(QStringLiteral("a"), area));
  periodo_row->addWidget(Edt_DataFinal);
  periodo_row->addStretch(1);
  grid->addWidget(lblPeriodo, 2, 0, 1, 2);
  grid->addLayout(periodo_row, 3, 0, 1, 2);

  Label1 = label(area, "Label1", "Tipo Ocorrência");
  CkB_Serasa = check(area, "CkB_Serasa", "Serasa", false);
  CkB_SCI = check(area, "CkB_SCI", "SCI", false);
  CkB_SPC = check(area, "CkB_SPC", "SPC", false);
  CkB_Sefaz = check(area, "CkB_Sefaz", "Sefaz", false);
  CkB_SCPC_Boa_Vista = check(area, "CkB_SCPC_Boa_Vista", "SCPC Boa Vista", true);
  auto* tipos_row = new QHBoxLayout;
  for (QCheckBox* c : {CkB_Serasa, CkB_SCI, CkB_SPC, CkB_Sefaz, CkB_SCPC_Boa_Vista}) tipos_row->addWidget(c);
  tipos_row->addStretch(1);
  grid->addWidget(Label1, 4, 0, 1, 2);
  grid->addLayout(tipos_row, 5, 0, 1, 2);

  Label2 = label(area, "Label2", "Motivo Ocorrência");
  LCBx_MotivoOcorrencia = new QComboBox(area);
  LCBx_MotivoOcorrencia->setObjectName(QStringLiteral("LCBx_MotivoOcorrencia"));
  grid->addWidget(Label2, 6, 0, 1, 2);
  grid->addWidget(LCBx_MotivoOcorrencia, 7, 0, 1, 2);

  CkB_ListarOcorrencia =
      check(area, "CkB_ListarOcorrencia", "Listar somente as Ocorrências que geraram Bloqueio", false);
  grid->addWidget(CkB_ListarOcorrencia, 8, 0, 1, 2);
  grid->setRowStretch(9, 1);

  // This chain is also the path of Enter, which the base form turns into a move to the next
  // control. A control added to the form needs its place here.
  setTabOrder(EdtCodigoCliente, Edt_DataInicial);
  setTabOrder(Edt_DataInicial, Edt_DataFinal);
  setTabOrder(Edt_DataFinal, CkB_Serasa);
  setTabOrder(CkB_Serasa, CkB_SCI);
  setTabOrder(CkB_SCI, CkB_SPC);
  setTabOrder(CkB_SPC, CkB_Sefaz);
  setTabOrder(CkB_Sefaz, CkB_SCPC_Boa_Vista);
  setTabOrder(CkB_SCPC_Boa_Vista, LCBx_MotivoOcorrencia);
  setTabOrder(LCBx_MotivoOcorrencia, CkB_ListarOcorrencia);

  setDesignSize(526, 234);

  connect(btnCliente, &QToolButton::clicked, this, &TF_ROcorrenciasCliente::btnClienteClick);
  connect(EdtCodigoCliente, &QLineEdit::editingFinished, this, &TF_ROcorrenciasCliente::EdtCodigoClienteExit);
}

TF_ROcorrenciasCliente::~TF_ROcorrenciasCliente() = default;

// The caller's Ui wins. Otherwise the form's own dialogs are made at the first message and kept
// for later ones.
Ui& TF_ROcorrenciasCliente::ui() {
  if (ui_) return *ui_;
  if (!dialogs_) dialogs_ = std::make_unique<DialogUi>(this);
  return *dialogs_;
}

// The server's time is read in both modes, but the clocks are compared for a modal opening only.
// False means that the clocks were refused and the form was not shown; true says nothing about how
// the dialog was closed. localClock and showModal, when set, take the place of the machine's clock
// and of exec().
bool TF_ROcorrenciasCliente::OpenForm(bool Modal) {
  const DateTime servidor = session_.ServerDateTime();
  const DateTime local = localClock ? *localClock : DateTime::now();
  if (!Modal) {
    show();
    return true;
  }
  if (!ocorrencias::RelogioAceito(servidor, local)) {
    ShowMessageBox(ui(), ocorrencias::kRelogioDiferente, static_cast<int>(BoxKind::warning));
    return false;
  }
  if (showModal) showModal(*this);
  else exec();
  return true;
}

void TF_ROcorrenciasCliente::showEvent(QShowEvent* e) {
  TCF_Print_Form7::showEvent(e);
  FormShow();
}

void TF_ROcorrenciasCliente::FormShow() {
  // Runs at each show, so the old entries must go first or the reasons would be listed twice. The
  // selection returns to code 0 each time.
  LCBx_MotivoOcorrencia->clear();
  for (const auto& m : ocorrencias::ReadMotivos(session_.db()))
    LCBx_MotivoOcorrencia->addItem(q(m.descricao), QVariant::fromValue<qlonglong>(m.codigo));
  // The code is looked up as qlonglong, the type it was stored with. If no reason has code 0,
  // findData gives -1 and the box is left without a selection, which filtros() reads as 0.
  const int zero = LCBx_MotivoOcorrencia->findData(QVariant::fromValue<qlonglong>(0));
  LCBx_MotivoOcorrencia->setCurrentIndex(zero);
}

void TF_ROcorrenciasCliente::btnClienteClick() {
  EdtCodigoCliente->setFocus();
  const Value v = F_PesquisaGlobal7()
                      .Open(q(ocorrencias::kPesquisaClienteSql), 1, 2, 1, pgStyle::pgWordSearch, QString());
  // A null value means no client was picked: the code and name stay as they were.
  if (is_null(v)) return;
  EdtCodigoCliente->setText(QString::fromStdString(value_text(v)));
  // setText does not emit editingFinished, so the name lookup has to be called by hand.
  EdtCodigoClienteExit();
}

void TF_ROcorrenciasCliente::EdtCodigoClienteExit() {
  // An empty box converts to 0 and so means all clients.
  const double codigo = EdtCodigoCliente->text().toDouble();
  if (codigo <= 0) {
    Lbl_Cliente->setText(q(ocorrencias::kTodos));
    return;
  }
  if (auto razao = ocorrencias::RazaoSocialCliente(session_.db(), codigo)) {
    Lbl_Cliente->setText(QString::fromStdString(*razao));
  } else {
    ShowMessageBox(ui(), ocorrencias::kClienteNaoLocalizado, static_cast<int>(BoxKind::error));
    Lbl_Cliente->setText(q(ocorrencias::kTodos));
  }
}

// A snapshot of the controls, with no checks of its own: an incomplete or invalid date simply
// comes out as none.
ocorrencias::Filtros TF_ROcorrenciasCliente::filtros() const {
  ocorrencias::Filtros f;
  f.codigo_cliente = EdtCodigoCliente->text().toDouble();
  f.data_inicial = date_of(Edt_DataInicial);
  f.data_final = date_of(Edt_DataFinal);
  f.serasa = CkB_Serasa->isChecked();
  f.sci = CkB_SCI->isChecked();
  f.spc = CkB_SPC->isChecked();
  f.sefaz = CkB_Sefaz->isChecked();
  f.scpc_boa_vista = CkB_SCPC_Boa_Vista->isChecked();
  f.codigo_motivo = LCBx_MotivoOcorrencia->currentIndex() < 0
                        ? 0
                        : static_cast<double>(LCBx_MotivoOcorrencia->currentData().toLongLong());
  f.somente_bloqueio = CkB_ListarOcorrencia->isChecked();
  return f;
}

void TF_ROcorrenciasCliente::setFiltros(const ocorrencias::Filtros& f) {
  // Fixed format without decimals: the default format would turn 1234567 into "1.23457e+06".
  EdtCodigoCliente->setText(f.codigo_cliente > 0 ? QString::number(f.codigo_cliente, 'f', 0) : QString());
  // Shows the client's name for the new code; an unknown code brings up the error message here
  // too.
  EdtCodigoClienteExit();
  Edt_DataInicial->setText(f.data_inicial ? q(f.data_inicial->format("dd/mm/yyyy")) : QString());
  Edt_DataFinal->setText(f.data_final ? q(f.data_final->format("dd/mm/yyyy")) : QString());
  CkB_Serasa->setChecked(f.serasa);
  CkB_SCI->setChecked(f.sci);
  CkB_SPC->setChecked(f.spc);
  CkB_Sefaz->setChecked(f.sefaz);
  CkB_SCPC_Boa_Vista->setChecked(f.scpc_boa_vista);
  // Before the first show the list is still empty and no reason could be found in it.
  if (LCBx_MotivoOcorrencia->count() == 0) FormShow();
  const int i = LCBx_MotivoOcorrencia->findData(
      QVariant::fromValue<qlonglong>(static_cast<qlonglong>(f.codigo_motivo)));
  // A reason that is not in the list gives -1 and clears the selection.
  LCBx_MotivoOcorrencia->setCurrentIndex(i);
  CkB_ListarOcorrencia->setChecked(f.somente_bloqueio);
}

// Answers null when the period is refused or no row matches, and the caller then just stops. The
// period is checked before the query, with a callback for each date box to put the focus back on
// it.
std::unique_ptr<RelatorioOcorrencias> TF_ROcorrenciasCliente::MontaRelatorio() {
  const ocorrencias::Filtros f = filtros();
  if (!CheckPeriod(
          ui(), [this] { Edt_DataInicial->setFocus(); }, [this] { Edt_DataFinal->setFocus(); },
          day_number(f.data_inicial), day_number(f.data_final)))
    return nullptr;
  auto linhas = ocorrencias::ReadRelatorio(session_.db(), f);
  if (linhas.empty()) {
    ShowMessageBox(ui(), ocorrencias::kSemDados, static_cast<int>(BoxKind::information));
    return nullptr;
  }
  // The report starts with an empty header, which Rb_RelatorioBeforePrint fills before anyone
  // receives it.
  auto report = std::make_unique<RelatorioOcorrencias>(std::move(linhas), CabecalhoOcorrencias{});
  Rb_RelatorioBeforePrint(*report);
  return report;
}

void TF_ROcorrenciasCliente::Rb_RelatorioBeforePrint(RelatorioOcorrencias& report) {
  CabecalhoOcorrencias c;
  // The logo is read once per form; a missing or unreadable one leaves the image empty.
  if (!logoLoaded_) {
    // Set before the read, so that a failed attempt is not repeated for each report. The logo is
    // optional: an exception from it must not stop the report.
    logoLoaded_ = true;
    try {
      if (auto image = CompanyLogo(session_.db())) logo_ = *image;
    } catch (...) {
    }
  }
  c.logo = logo_;
  c.serasa = CkB_Serasa->isChecked();
  c.sci = CkB_SCI->isChecked();
  c.spc = CkB_SPC->isChecked();
  c.sefaz = CkB_Sefaz->isChecked();
  c.scpc_boa_vista = CkB_SCPC_Boa_Vista->isChecked();
  c.somente_ocorrencia = CkB_ListarOcorrencia->isChecked();
  // The label's text, which is the "all clients" caption when no client is chosen.
  c.razao_social = Lbl_Cliente->text();
  c.periodo = Edt_DataInicial->text() + QStringLiteral(" a ") + Edt_DataFinal->text();
  c.motivo = LCBx_MotivoOcorrencia->currentText();
  c.usuario = QString::fromUtf8("Usuário: ") + QString::fromStdString(DatabaseUser(session_.db()));
  c.emissao = q(ocorrencias::TextoEmissao(DateTime::now()));
  report.setCabecalho(std::move(c));
}

void TF_ROcorrenciasCliente::B_VisualizaClick(QObject* sender) { Relatorio(sender); }
void TF_ROcorrenciasCliente::B_ImprimeClick(QObject* sender) { Relatorio(sender); }

// The sender alone picks the target: the print button or its menu item prints, anything else
// previews. The report belongs to this function and outlives both uses.
void TF_ROcorrenciasCliente::Relatorio(QObject* sender) {
  auto report = MontaRelatorio();
  if (!report) return;
  if (sender == B_Imprime || sender == Imprime1) {
    // The printer: the print dialog chooses it and the pages to print.
    printer.setFromTo(1, report->pageCount());
    // The dialog opens with the full range, 1 to the page count, set just before. Cancelling it
    // prints nothing.
    if (PrintDialog1->exec() != QDialog::Accepted) return;
    printReport(*report, printer);
    return;
  }
  // Visualiza: a preview window owned by this form, released when it closes.
  F_Preview7 = new TCF_Preview7(this);
  try {
    // The preview gets a plain pointer to the report, and both are destroyed after this call
    // returns.
    F_Preview7->Execute(report.get());
  } catch (...) {
    // Frees the window and clears the member before passing the exception on, so F_Preview7 does
    // not point at a deleted window.
    delete F_Preview7;
    F_Preview7 = nullptr;
    throw;
  }
  // Being a child, the window would otherwise live until the form is destroyed, one more for each
  // preview.
  delete F_Preview7;
  F_Preview7 = nullptr;
}

}  // namespace cobranca::forms
