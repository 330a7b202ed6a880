// FIN102 on the offscreen platform: the PDF of the demo occurrences turned into a page image, the
// command's refusals, and the form's opening rule, customer box and period check.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "forms/ocorrencias_cliente_form.h"
#include "host/console_ui.h"
#include "host/erp_database.h"
#include "library/search_helpers.h"
#include "session/session.h"
#include "test_database.h"
#include "unit/test_support.h"

// Allocations that Qt keeps for the life of the process (platform plugin, fonts, style).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libQt6Widgets.so\nleak:libQt6PrintSupport.so\n"
         "leak:libqoffscreen.so\nleak:libfontconfig.so\n";
}

namespace cobranca {
namespace {

using forms::TF_ROcorrenciasCliente;

// The user "ana" runs the report: on the embedded database the login of whoever runs the command
// line, on the test server the login its connection text names.
constexpr const char* kLogin = "ana";

// The report command's connection to a database: on the server, the connection text with the
// login in it.
std::string report_connection(const testing::TestDatabase& database) {
  return database.server() ? database.connection() + "&user=" + kLogin : database.connection();
}

// Runs the command line with the arguments after the program's name; answers its exit status, with
// its standard output and standard error. USER is the login on the embedded database; on a server
// it names no login of the server, so that only the connection text can name the one used.
int run_cli(const testing::TempDir& tmp, bool server, const std::string& args, std::string& out, std::string& err) {
  const std::string out_file = tmp.file("stdout.txt"), err_file = tmp.file("stderr.txt");
  const std::string user = server ? "no_such_login" : kLogin;
  const std::string cmd = "QT_QPA_PLATFORM=offscreen USER=" + user + " " + COBRANCA_CLI_PATH + " " + args + " >" +
                          out_file + " 2>" + err_file;
  const int status = std::system(cmd.c_str());
  out = testing::read_bytes(out_file);
  err = testing::read_bytes(err_file);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The text of a PDF as a reader sees it, the printing date and time made "dd/mm/yyyy hh:nn".
std::string pdf_text(const testing::TempDir& tmp, const std::string& pdf) {
  const std::string text_file = tmp.file("report.txt");
  if (std::system(("pdftotext -layout " + pdf + " " + text_file).c_str()) != 0) return "(pdftotext failed)";
  const std::string text = testing::read_bytes(text_file);
  return std::regex_replace(text, std::regex("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d"), "dd/mm/yyyy hh:nn");
}

class OcorrenciasFormTest : public ::testing::Test {
 protected:
  // The demo database, embedded or on the test server (a run of its own, see test_database.h).
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "ocorrencias_form_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) app = new QApplication(argc, argv);
    tmp = new testing::TempDir();
    if (testing::postgres_backend()) testing::ensure_server_login(kLogin);
    database = new testing::TestDatabase(tmp->path(), /*demo=*/true, Settings{"test-role-password", ""});
    db_path = database->connection();
    session = new Session(Settings{"test-role-password", ""});
    session->connect(parse_connection_block("SERVER NAME=" + db_path + "\nUSER NAME=" + kLogin + "\nDEFAULT COMPANY=1"));
  }
  static void TearDownTestSuite() {
    delete session;
    delete database;
    delete tmp;
  }

  // Runs the report command; answers its exit status, with its standard error in `err`.
  static int cli(const std::string& args, std::string& err) {
    std::string out;
    return run_cli(*tmp, database->server(), "report occurrences --db '" + report_connection(*database) + "' " + args,
                   out, err);
  }

  static inline QApplication* app = nullptr;
  static inline testing::TempDir* tmp = nullptr;
  static inline testing::TestDatabase* database = nullptr;
  static inline std::string db_path;
  static inline Session* session = nullptr;
};

// A point of the printable area, in millimetres, on a page image of 72 pixels per inch.
QColor at(const QImage& page, double x_mm, double y_mm) {
  const double px = 72.0 / 25.4;
  return page.pixelColor(static_cast<int>((6.35 + x_mm) * px), static_cast<int>((6.35 + y_mm) * px));
}

TEST_F(OcorrenciasFormTest, demo_report_pdf_shows_title_grey_code_box_and_customer_groups) {
  const std::string pdf = tmp->file("fin102.pdf");
  std::string err;
  ASSERT_EQ(cli("--from 01/12/2026 --to 31/12/2026 --types E,S,P,Z,B --pdf " + pdf, err), 0) << err;

  // The text of the page, as a reader sees it.
  const std::string text_file = tmp->file("fin102.txt");
  ASSERT_EQ(std::system(("pdftotext -layout " + pdf + " " + text_file).c_str()), 0);
  const std::string text = testing::read_bytes(text_file);
  for (const char* expected : {"Relatório de Ocorrências Cliente", "FIN102", "Comercial Andrade Ltda",
                               "12.345.678/0001-95", "Rating Atual:", "Distribuidora Boa Esperança S/A",
                               "QUELMORA Software", "Página:", "01/12/2026 a 31/12/2026", "Usuário: ANA"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  EXPECT_EQ(text.find("Outras"), std::string::npos);  // type O is never listed

  // The page as an image: Letter paper, the title's ink, the grey code box, the group band.
  const std::string prefix = tmp->file("page");
  ASSERT_EQ(std::system(("pdftoppm -png -r 72 -f 1 -l 1 -singlefile " + pdf + " " + prefix).c_str()), 0);
  const QImage page(QString::fromStdString(prefix + ".png"));
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(page.width(), 612);
  EXPECT_EQ(page.height(), 792);
  int ink = 0;
  for (double x = 124.1; x < 203.5; x += 0.3)
    for (double y = 11.0; y < 19.0; y += 0.3) ink += at(page, x, y).lightness() < 100;
  EXPECT_GT(ink, 200) << "no title drawn";
  EXPECT_EQ(at(page, 188.9, 36.0), QColor(201, 201, 201));
  // First group header right under the page header: "Cliente:" band, light grey.
  EXPECT_EQ(at(page, 0.6, 44.9), QColor(227, 227, 227));
  EXPECT_EQ(at(page, 0.6, 42.0), QColor(Qt::white));
}

TEST_F(OcorrenciasFormTest, command_stops_at_the_form_messages_and_writes_nothing) {
  const std::string pdf = tmp->file("none.pdf");
  std::string err;
  EXPECT_EQ(cli("--from 01/12/2026 --to 31/12/2026 --types '' --pdf " + pdf, err), 3);
  EXPECT_NE(err.find(ocorrencias::kSemDados), std::string::npos) << err;
  EXPECT_EQ(cli("--to 31/12/2026 --pdf " + pdf, err), 3);
  EXPECT_NE(err.find(kPeriodNoStart), std::string::npos) << err;
  EXPECT_EQ(cli("--from 31/12/2026 --to 01/12/2026 --pdf " + pdf, err), 3);
  EXPECT_NE(err.find(kPeriodReversed), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_EQ(cli("--from 01/12/2026 --to 31/12/2026 --types O --pdf " + pdf, err), 2);
}

TEST_F(OcorrenciasFormTest, modal_opening_refuses_clocks_more_than_three_hours_apart) {
  host::RecordingUi ui;
  TF_ROcorrenciasCliente form(*session, &ui);
  int shown = 0;
  form.showModal = [&](TF_ROcorrenciasCliente&) { ++shown; };
  form.localClock = DateTime::now();
  EXPECT_TRUE(form.OpenForm(true));
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(ui.boxes.empty());

  // The local clock 3 hours and 1 second behind the server's.
  const DateTime now = DateTime::now();
  const int s = now.hour * 3600 + now.minute * 60 + now.second - (3 * 3600 + 1);
  DateTime behind = now.add_days(s < 0 ? -1 : 0);
  const int sec = s < 0 ? s + 86400 : s;
  behind.hour = sec / 3600;
  behind.minute = sec / 60 % 60;
  behind.second = sec % 60;
  form.localClock = behind;
  EXPECT_FALSE(form.OpenForm(true));
  EXPECT_EQ(shown, 1);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, ocorrencias::kRelogioDiferente);
  EXPECT_EQ(ui.boxes[0].kind, BoxKind::warning);
}

TEST_F(OcorrenciasFormTest, customer_box_names_the_customer_or_keeps_an_unknown_code) {
  host::RecordingUi ui;
  TF_ROcorrenciasCliente form(*session, &ui);
  form.show();  // loads the motive list
  form.EdtCodigoCliente->setText("502");
  form.EdtCodigoClienteExit();
  EXPECT_EQ(form.Lbl_Cliente->text().toStdString(), "Distribuidora Boa Esperança S/A");
  form.EdtCodigoCliente->setText("999");
  form.EdtCodigoClienteExit();
  EXPECT_EQ(form.Lbl_Cliente->text().toStdString(), ocorrencias::kTodos);
  EXPECT_EQ(form.EdtCodigoCliente->text(), "999");
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, ocorrencias::kClienteNaoLocalizado);
  EXPECT_EQ(ui.boxes[0].kind, BoxKind::error);

  // The unknown code stays a filter: the report then finds nothing.
  form.Edt_DataInicial->setText("01/12/2026");
  form.Edt_DataFinal->setText("31/12/2026");
  EXPECT_EQ(form.MontaRelatorio(), nullptr);
  EXPECT_EQ(ui.boxes.back().text, ocorrencias::kSemDados);
  EXPECT_EQ(ui.boxes.back().kind, BoxKind::information);

  form.EdtCodigoCliente->setText("0");
  form.EdtCodigoClienteExit();
  auto report = form.MontaRelatorio();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->cabecalho().periodo.toStdString(), "01/12/2026 a 31/12/2026");
  EXPECT_EQ(report->cabecalho().usuario.toStdString(), "Usuário: ANA");
  EXPECT_EQ(report->cabecalho().motivo.toStdString(), "<Todos>");
}

TEST_F(OcorrenciasFormTest, plugin_export_opens_the_form_once_connected) {
  void* plugin = dlopen(COBRANCA_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(plugin, nullptr) << dlerror();
  using OpenFn = int (*)(void*, bool);
  using SyncFn = int (*)(void*, void*, const char*);
  using ErrorFn = const char* (*)();
  auto open = reinterpret_cast<OpenFn>(dlsym(plugin, "Ex_F_ROcorrenciasCliente"));
  auto sync = reinterpret_cast<SyncFn>(dlsym(plugin, "DBSyncXE"));
  auto last_error = reinterpret_cast<ErrorFn>(dlsym(plugin, "cobranca_last_error"));
  ASSERT_TRUE(open && sync && last_error);

  // Before DBSyncXE there is no server clock to read: the export fails with the reason.
  EXPECT_EQ(open(nullptr, false), 1);
  EXPECT_STRNE(last_error(), "");

  ASSERT_EQ(sync(nullptr, nullptr, ("SERVER NAME=" + db_path + "\nDEFAULT COMPANY=1\n").c_str()), 0);
  EXPECT_EQ(open(nullptr, false), 0) << last_error();
  QWidget* form = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "F_ROcorrenciasCliente" && w->isVisible()) form = w;
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "FIN102 - Relatório de Ocorrências Cliente");
  EXPECT_TRUE(form->testAttribute(Qt::WA_DeleteOnClose));  // freed when the user closes it
  form->close();
  EXPECT_FALSE(form->isVisible());
}

// The demo database on the server and the embedded one give the same report (its text, the
// printing time aside) and the same search results, through the command line as a person runs
// it: the server named by a connection text with its login in it.
TEST(OcorrenciasOnBothDatabases, report_and_search_read_alike) {
  COBRANCA_REQUIRE_SERVER(true);
  testing::TempDir tmp;
  testing::ensure_server_login(kLogin);
  const Settings settings{"test-role-password", ""};
  testing::TempDir embedded_dir, server_dir;
  const testing::TestDatabase embedded(embedded_dir.path(), /*demo=*/true, settings, /*server=*/false);
  const testing::TestDatabase server(server_dir.path(), /*demo=*/true, settings, /*server=*/true);

  std::string texts[2];
  for (const bool on_server : {false, true}) {
    SCOPED_TRACE(on_server ? "server" : "embedded");
    const testing::TestDatabase& db = on_server ? server : embedded;
    const std::string pdf = tmp.file(on_server ? "server.pdf" : "embedded.pdf");
    std::string out, err;
    ASSERT_EQ(run_cli(tmp, on_server,
                      "--db '" + report_connection(db) +
                          "' report occurrences --from 01/12/2026 --to 31/12/2026 --types E,S,P,Z,B --pdf " + pdf,
                      out, err),
              0)
        << err;
    texts[on_server] = pdf_text(tmp, pdf);
  }
  EXPECT_NE(texts[0].find("Usuário: ANA"), std::string::npos) << texts[0];
  EXPECT_EQ(texts[1], texts[0]);

  struct Search {
    const char* sql;
    const char* options;
    const char* found;  // what the embedded database prints ("": no single row, cancelled)
  };
  const Search searches[] = {
      {"SELECT CODIGO_BANCO, NOME FROM QUIBA_FIN.BANCO", "--result 1 --field 2 --operator 1 --word --value BRAD",
       "237\n"},
      {"SELECT CODIGO_BANCO, NOME FROM QUIBA_FIN.BANCO", "--result 2 --field 1 --operator 4 --word --value 341 --order NOME",
       nullptr},
      {ocorrencias::kPesquisaClienteSql.data(), "--result 1 --field 2 --operator 3 --word --value 'boa esp'", "502\n"},
      {ocorrencias::kPesquisaClienteSql.data(), "--result 2 --field 2 --operator 1 --word --value zz", ""},
  };
  for (const Search& s : searches) {
    SCOPED_TRACE(std::string(s.sql) + " " + s.options);
    std::string results[2];
    int status[2];
    for (const bool on_server : {false, true}) {
      std::string err;
      status[on_server] = run_cli(tmp, on_server,
                                  "--db '" + report_connection(on_server ? server : embedded) + "' search '" + s.sql + "' " +
                                      s.options,
                                  results[on_server], err);
      if (on_server) {
        EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
      }
    }
    if (s.found) {
      EXPECT_EQ(results[0], s.found);
    }
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(status[1], status[0]);
  }
}

}  // namespace
}  // namespace cobranca
