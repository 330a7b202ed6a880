/*
 * Runs the search dialog as a command and turns its outcome into output and an exit status.
 * run_search checks for a display, makes sure a QApplication exists, opens the connection, then
 * configures and opens the dialog. The connection comes from main_session(), which prefers the one
 * stored by set_main_session over the global library's.
 */
#include "forms/search_command.h"

#include <cstdlib>
#include <ostream>

#include <QApplication>

#include "forms/search_dialog.h"
#include "library/library.h"

namespace cobranca::forms {

namespace {
bool set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

bool dialog_was_unattended(const QString& platform) { return platform == "offscreen" || platform == "minimal"; }

// Not owned: whoever sets a session keeps it alive until it is replaced.
Session* g_main_session = nullptr;
}  // namespace

Session& main_session() { return g_main_session ? *g_main_session : Library::global().session(); }

Session* set_main_session(Session* session) {
  Session* previous = g_main_session;
  g_main_session = session;
  return previous;
}

bool display_available() { return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY"); }

int run_search(const SearchCommand& command, std::ostream& out, std::ostream& err) {
  // Checked first because QApplication ends the process when it finds no usable platform, leaving
  // no status to return.
  if (!display_available()) {
    err << "cobranca search: no display to show the search dialog on (set DISPLAY, or "
           "QT_QPA_PLATFORM=offscreen)\n";
    return 1;
  }
  // QApplication keeps references to argc and argv, so they must outlive it.
  static int argc = 1;
  static char name[] = "cobranca";
  static char* argv[] = {name, nullptr};
  std::unique_ptr<QApplication> app;
  // An application already running in the host is reused; a second instance isn't allowed.
  if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);

  main_session().db();  // the connection is open, or this says why
  TF_PesquisaGlobal7& dialog = F_PesquisaGlobal7();
  if (command.value) dialog.setAutoSearch(QString::fromStdString(*command.value));
  const QString platform = QGuiApplication::platformName();
  dialog.setUnattended(dialog_was_unattended(platform));
  // Typing a value needs the search bar.
  const bool word = command.word_search || command.value.has_value();
  Value chosen;
  try {
    chosen = dialog.Open(QString::fromStdString(command.sql), command.result_field, command.default_field,
                         command.default_operator, word ? pgStyle::pgWordSearch : pgStyle::pgSingle,
                         QString::fromStdString(command.order_field));
  } catch (...) {
    // The dialog is released on both paths, before a locally created QApplication is destroyed.
    FreePesquisaGlobal7();
    throw;
  }
  FreePesquisaGlobal7();
  if (is_null(chosen)) {
    err << (command.value && dialog_was_unattended(platform) ? "cobranca search: the search did not find exactly one row\n"
                                                             : "cobranca search: no row chosen\n");
    return 1;
  }
  out << value_text(chosen) << "\n";
  return 0;
}

}  // namespace cobranca::forms
