// cobranca: command line of the substitute host.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sstream>

#include "forms/boleto_pdf.h"
#include "host/boleto_command.h"
#include "host/commands.h"
#include "host/report_command.h"
#include "library/forms_module.h"
#include "library/library.h"

namespace {

#ifdef COBRANCA_HAVE_FORMS
// The form commands load the forms module on first use; the other commands never load it.
int search_in_module(const cobranca::forms::SearchCommand& command, std::ostream& out, std::ostream& err) {
  return cobranca::forms_module().run_search(cobranca::Library::global().session(), command, out, err);
}

int ocorrencias_in_module(const cobranca::forms::OcorrenciasCommand& command, cobranca::Ui& ui, std::ostream& out,
                          std::ostream& err) {
  return cobranca::forms_module().run_ocorrencias(cobranca::Library::global().session(), command, ui, out, err);
}

// The boletos drawn so far, on a terminal only and once the run has lasted more than a moment.
class BoletoProgress {
 public:
  explicit BoletoProgress(std::size_t total)
      : total_(total), tty_(isatty(fileno(stderr)) != 0), start_(std::chrono::steady_clock::now()) {}
  ~BoletoProgress() {
    if (shown_) std::fputc('\n', stderr);
  }
  BoletoProgress(const BoletoProgress&) = delete;
  BoletoProgress& operator=(const BoletoProgress&) = delete;
  void show(std::size_t done) {
    if (!tty_) return;
    const auto now = std::chrono::steady_clock::now();
    if (done < total_ && (now - start_ < std::chrono::milliseconds(500) || now - last_ < std::chrono::milliseconds(100)))
      return;
    if (!shown_ && done == total_) return;  // a short run shows nothing
    last_ = now;
    std::fprintf(stderr, "\rboleto: %zu/%zu boletos", done, total_);
    std::fflush(stderr);
    shown_ = true;
  }

 private:
  std::size_t total_;
  bool tty_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};

int boleto_pdf_in_module(const cobranca::host::BoletoPdfJob& job, std::ostream& err) {
  if (!job.boletos || job.boletos->empty()) {
    err << "cobranca boleto: the request has no boletos: no PDF written\n";
    return cobranca::host::kExitBadInput;
  }
  cobranca::forms::BoletoPdfJob pdf;
  pdf.titles = job.titles;
  pdf.boletos = job.boletos;
  pdf.output = job.output;
  pdf.carne = job.carne;
  BoletoProgress progress(job.boletos ? job.boletos->size() : 0);
  pdf.progress = [&progress](std::size_t done) { progress.show(done); };
  // The PDF writer gives back each page's buffer as it starts the next: kept by the allocator
  // instead of returned to the system and asked for again, page after page.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  std::ostringstream message;
  const int status = cobranca::forms_module().write_boletos_pdf(pdf, message);
  if (status != 0) err << "cobranca boleto: " << message.str();
  return status;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // A file size limit makes a write fail with EFBIG instead of killing the program, so that the
  // remittance is cut back to whole records and the failure reported.
  std::signal(SIGXFSZ, SIG_IGN);
#ifdef COBRANCA_HAVE_FORMS
  cobranca::host::set_search_runner(&search_in_module);
  cobranca::host::set_ocorrencias_runner(&ocorrencias_in_module);
  cobranca::host::set_boleto_pdf_runner(&boleto_pdf_in_module);
#endif
  return cobranca::host::run_cli(argc, argv);
}
