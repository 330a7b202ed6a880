/*
 * Runs the occurrence report from ready-made options, along one of two paths. With a PDF file name
 * and no preview request, the form is built but not shown: it takes the filters, makes the report
 * and the file is written from it. Otherwise the form opens modally and gets the filters once it
 * is on screen.
 */
#include "forms/ocorrencias_command.h"

#include <cstdlib>
#include <memory>
#include <ostream>

#include <QApplication>
#include <QTimer>

#include "forms/ocorrencias_cliente_form.h"
#include "forms/search_command.h"
#include "library/library.h"

namespace cobranca::forms {

int run_ocorrencias(const OcorrenciasCommand& command, Ui& ui, std::ostream& out, std::ostream& err) {
  // A preview request wins: with both options set the form opens and the PDF name is not used
  // here.
  const bool headless = !command.pdf.empty() && !command.preview;
  // A PDF needs no screen: the off-screen platform draws it unless another one was chosen.
  if (headless && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!headless && !display_available()) {
    err << "cobranca report: no display to show the form on (set DISPLAY, or write a PDF with --pdf)\n";
    return 1;
  }
  static int argc = 1;
  static char name[] = "cobranca";
  // QApplication keeps references to argc and argv, so they must live as long as it does.
  static char* argv[] = {name, nullptr};
  std::unique_ptr<QApplication> app;
  if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);

  Session& session = main_session();
  if (headless) {
    TF_ROcorrenciasCliente form(session, &ui);
    form.setFiltros(command.filtros);
    auto report = form.MontaRelatorio();
    if (!report) return 3;
    if (!saveReportPdf(*report, QString::fromStdString(command.pdf))) {
      err << "cobranca report: cannot write " << command.pdf << "\n";
      return 1;
    }
    out << command.pdf << ": " << report->pageCount() << (report->pageCount() == 1 ? " page" : " pages")
        << "\n";
    return 0;
  }
  TF_ROcorrenciasCliente form(session);
  // Showing the form resets the motive list; the options go into the controls once it shows.
  form.showModal = [&command](TF_ROcorrenciasCliente& f) {
    // A zero timer fires only from the event loop that exec() starts, which is after the show
    // event.
    QTimer::singleShot(0, &f, [&f, &command] { f.setFiltros(command.filtros); });
    f.exec();
  };
  return form.OpenForm(true) ? 0 : 3;
}

}  // namespace cobranca::forms
