// The forms under the offscreen platform: Enter key handling, the click guard, preview paging and
// zoom, the search dialog's statement, filters and closing rules, the unit's helpers, the
// command line, and a screenshot of each form.
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>
#include <functional>
#include <vector>

#include "common/errors.h"
#include "forms/preview.h"
#include "forms/print_form.h"
#include "forms/search_dialog.h"
#include "host/erp_database.h"
#include "library/library.h"
#include "library/search_helpers.h"
#include "session/postgres_database.h"
#include "session/sqlite_database.h"

using namespace cobranca;
using namespace cobranca::forms;

namespace {

// A report of `pages` pages that generates its first page at once and the others on request.
class PagedReport : public Report {
 public:
  explicit PagedReport(int pages) : pages_(pages) {}
  QString title() const override { return "Relatório de teste"; }
  // Reports the pages generated so far, not the total, so a viewer sees one page until more are
  // asked for. In the preview test this is why the status reads "Página 1" first and "Página 1 de
  // 5" only after generateAll().
  int pageCount() const override { return generated_; }
  void generateAll() override {
    // Counts only the calls that find pages missing. A call on a complete report leaves the
    // counter as it was.
    if (generated_ < pages_) ++generateAllCalls;
    generated_ = pages_;
  }
  bool allGenerated() const override { return generated_ == pages_; }
  // `page` is an index from 0, so page + 1 pages are needed: generateTo(2) makes three. The inner
  // min stops at the report's size (generateTo(9) of 5 pages makes 5), and the outer max keeps the
  // count from shrinking when an earlier page is asked for.
  void generateTo(int page) override { generated_ = std::max(generated_, std::min(pages_, page + 1)); }
  // Records the index before drawing, so a test can tell which pages were painted and in what
  // order. Coordinates are in points, the unit of fullRectPoints(); the last text line sits at 100
  // + 39 * 16 = 724.
  void paintPage(QPainter& p, int index) const override {
    painted.push_back(index);
    const QRectF paper = pageLayout().fullRectPoints();
    p.setPen(Qt::black);
    p.setFont(QFont("DejaVu Sans", 14, QFont::Bold));
    p.drawText(QRectF(40, 40, paper.width() - 80, 30), "Ocorrências de clientes");
    p.setFont(QFont("DejaVu Sans", 9));
    for (int line = 0; line < 40; ++line)
      p.drawText(QPointF(40, 100 + line * 16), QString("Página %1, linha %2").arg(index + 1).arg(line + 1));
    p.drawRect(QRectF(30, 30, paper.width() - 60, paper.height() - 60));
  }
  int generateAllCalls = 0;
  // Mutable because paintPage() is const. It grows with each paint, so a test that checks a second
  // printing has to clear it first.
  mutable std::vector<int> painted;

 private:
  int pages_;
  int generated_ = 1;
};

// Message boxes as a list.
struct RecordingUi : Ui {
  std::vector<std::pair<std::string, std::string>> boxes;
  // Answers OK at once, so code that asks through a box never waits for a user. Each entry holds
  // the title first and the text second.
  int message_box(std::string_view title, std::string_view text, BoxKind) override {
    boxes.emplace_back(std::string(title), std::string(text));
    return kBoxOk;
  }
  void progress_reset(std::size_t) override {}
  void progress_step() override {}
};

QString screenshotDir() { return QString(COBRANCA_SCREENSHOT_DIR); }

// Called from test bodies. A QVERIFY that fails here marks the test as failed but returns only
// from this helper, so the caller goes on.
void saveScreenshot(QWidget* w, const QString& name) {
  QDir().mkpath(screenshotDir());
  QVERIFY(w->grab().save(screenshotDir() + "/" + name + ".png"));
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last. They share one demo database, the Library's global session and the single
// search dialog, so a test that changes the company or the dialog's case option puts it back
// before it ends. CLIENTE_TESTE has six fixed rows, and the row counts and codes expected in the
// search tests come from them.
class FormsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  QString dbPath;             // the connection's SERVER NAME: a file or a server's URI
  // Empty means the embedded database. Apart from naming what cleanupTestCase() has to drop, it
  // selects the SQL dialect in databaseUserAndCompanyLogo().
  std::string serverDatabase;  // the database made on the test server, if any

  // Valid only after initTestCase() has called DBSyncXE(), which sets up the session.
  Database& db() { return Library::global().session().db(); }

  // Runs Open on the shared dialog; `interact` runs once the dialog shows, and the dialog is
  // cancelled afterwards if it is still open.
  Value search(const QString& sql, int result, int field, int op, pgStyle style, const QString& order,
               const std::function<void(TF_PesquisaGlobal7&)>& interact) {
    TF_PesquisaGlobal7& d = F_PesquisaGlobal7();
    // Queued before Open() because Open() does not return until the dialog closes; the timer fires
    // in the event loop that runs meanwhile. `interact` is captured by value, while the dialog
    // outlives the call because it is shared.
    QTimer::singleShot(0, &d, [&d, interact] {
      if (interact) interact(d);
      // A search that finds exactly one row has already closed the dialog with its result.
      // Cancelling only a visible dialog keeps that result; otherwise Open() returns null.
      if (d.isVisible()) d.B_Cancela->click();
    });
    return d.Open(sql, result, field, op, style, order);
  }

  // Searches the way a user does: picks the column and operator, types the text and presses
  // Return. On return the dialog may be closed, since a single match ends it, so callers check
  // isVisible() before they read the list.
  static void typeAndSearch(TF_PesquisaGlobal7& d, const QString& column, const QString& op, const QString& text) {
    d.activateWindow();
    // Keyboard focus goes only to the active window, so the focus set below would not take effect
    // before this wait succeeds.
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.Word_Search->setFocus();
    d.ComboBox1->setCurrentText(column);
    d.ComboBox2->setCurrentText(op);
    d.Word_Search->clear();
    QTest::keyClicks(d.Word_Search, text);
    QTest::keyClick(d.Word_Search, Qt::Key_Return);
  }

 private slots:
  // The demo database: embedded, or with COBRANCA_TEST_ON_POSTGRES (the URI of a test server's
  // "postgres" database) a copy of the server's demo database "erp_demo", with the login "quiba".
  void initTestCase() {
    QVERIFY(dir.isValid());
    // The first three names differ in the case of "abc" so that the case options can be told
    // apart. 'D''Avila' is stored with one quote and 'Outro 100%' holds a percent sign, for
    // searches on those characters. Adding a row changes the counts expected by the search tests.
    const std::string rows =
        "INSERT INTO QUIBA.CLIENTE_TESTE (CODIGO, NOME, CIDADE) VALUES (1, 'ABC Peças', 'Campinas'),"
        " (2, 'Abc Comércio', 'Santos'), (3, 'abc ltda', 'Santos'), (4, 'D''Avila Ltda', 'Campinas'),"
        " (5, 'Zeta', 'Recife'), (6, 'Outro 100%', 'Recife');";
    const std::string server = qEnvironmentVariable("COBRANCA_TEST_ON_POSTGRES").toStdString();
    if (server.empty()) {
      dbPath = dir.filePath("erp.db");
      host::init_database(dbPath.toStdString(), /*demo=*/true, Settings::load());
      SqliteDatabase(dbPath.toStdString(), false)
          .exec_script("CREATE TABLE QUIBA.CLIENTE_TESTE (CODIGO INTEGER, NOME TEXT, CIDADE TEXT);" + rows);
    } else {
      // ROWID is a column of its own there.
      serverDatabase = "forms_" + std::to_string(QCoreApplication::applicationPid());
      // The test database's URI is made from the server's by swapping the database name, so the
      // name must be "postgres" and a "?" must follow it.
      const auto at = server.find("/postgres?");
      QVERIFY(at != std::string::npos);
      // Replaces the 8 letters of "postgres" after the slash and keeps the rest:
      // "host/postgres?a=b" becomes "host/forms_123?a=b" for process 123.
      dbPath = QString::fromStdString(std::string(server).replace(at + 1, 8, serverDatabase));
      PostgresDatabase admin(server);
      // PostgreSQL refuses to drop or create a database inside a transaction block, so these two
      // statements are sent as scripts of their own.
      admin.exec_script("DROP DATABASE IF EXISTS " + serverDatabase);
      // PostgreSQL cannot copy a template while another session is connected to it, so nothing
      // else may be using erp_demo at this moment.
      admin.exec_script("CREATE DATABASE " + serverDatabase + " TEMPLATE erp_demo");
      // CREATE ROLE has no IF NOT EXISTS, hence the DO block. Roles belong to the server and not
      // to one database, so the login outlives the drop in cleanupTestCase() and a later run finds
      // it there.
      admin.exec_script("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'quiba') THEN "
                        "CREATE ROLE quiba LOGIN; END IF; END $$; GRANT quiba_user TO quiba");
      // The identity column stands in for SQLite's built-in ROWID, which the hidden column test
      // selects. The INSERT names its columns, so the server fills ROWID by itself. The grant lets
      // the login quiba use the table through quiba_user.
      PostgresDatabase(dbPath.toStdString())
          .exec_script("CREATE TABLE QUIBA.CLIENTE_TESTE (ROWID BIGINT GENERATED ALWAYS AS IDENTITY, CODIGO INTEGER, "
                       "NOME TEXT, CIDADE TEXT); GRANT ALL ON QUIBA.CLIENTE_TESTE TO quiba_user;" + rows);
    }
    // Runs last because it connects to the database prepared above. Company 1 is the one that
    // databaseUserAndCompanyLogo() returns to.
    Library::global().DBSyncXE("SERVER NAME=" + dbPath.toStdString() + "\nUSER NAME=quiba\nDEFAULT COMPANY=1\n");
  }

  void cleanupTestCase() {
    // The shared dialog goes before the database whose rows it showed.
    FreePesquisaGlobal7();
    if (serverDatabase.empty()) return;
    try {
      // A plain DROP DATABASE fails while any session is connected to it. FORCE ends such
      // sessions, for instance the Library's, which this class does not close.
      PostgresDatabase(qEnvironmentVariable("COBRANCA_TEST_ON_POSTGRES").toStdString())
          .exec_script("DROP DATABASE IF EXISTS " + serverDatabase + " WITH (FORCE)");
    } catch (const std::exception&) {
      // the server is gone with its databases
    }
  }

  // ---- base form ----

  void enterMovesOnInEditsAndColumnsInGrids() {
    TCF_Global_Form7 form;
    auto* layout = new QVBoxLayout(form.clientArea());
    // Qt's default tab order is the order of creation, so first, second and grid must be created
    // in the order in which Enter is expected to visit them.
    auto* first = new QLineEdit(form.clientArea());
    auto* second = new QLineEdit(form.clientArea());
    auto* grid = new QTableView(form.clientArea());
    QStandardItemModel model(2, 3);
    grid->setModel(&model);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(grid);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    first->setFocus();
    QTest::keyClicks(first, "abc");
    QTest::keyClick(first, Qt::Key_Return);
    QCOMPARE(first->text(), QString("abc"));  // no character typed
    QCOMPARE(QApplication::focusWidget(), second);
    QTest::keyClick(second, Qt::Key_Enter);  // the keypad's Enter alike
    QCOMPARE(QApplication::focusWidget(), grid);

    // The model has 2 rows and 3 columns, so (1, 1) needs one Enter to reach the last column and
    // one more to wrap. The row must stay 1 both times.
    grid->setCurrentIndex(model.index(1, 1));
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(grid->currentIndex(), model.index(1, 2));
    QTest::keyClick(grid, Qt::Key_Return);  // last column: back to the first of the same row
    QCOMPARE(grid->currentIndex(), model.index(1, 0));
    QCOMPARE(QApplication::focusWidget(), grid);  // the grid keeps the focus

    // Other keys pass unchanged.
    first->setFocus();
    // Setting the focus from code selects nothing in a QLineEdit, so the x is added to "abc" and
    // does not replace it.
    QTest::keyClick(first, Qt::Key_X);
    QCOMPARE(first->text(), QString("abcx"));
  }

  void setFlagFieldAndSetFlagKey() {
    FlaggedDataSet ds{{{"CODIGO", flags({ProviderFlag::InUpdate, ProviderFlag::InWhere}), true},
                       {"NOME", flags({ProviderFlag::InUpdate, ProviderFlag::InWhere}), true},
                       {"codigo_x", flags({ProviderFlag::InWhere, ProviderFlag::Hidden}), false}}};
    // The given flags replace the field's whole set and are not added to it: NOME loses InUpdate
    // and InWhere, and is no longer required. A name that the data set lacks, such as AUSENTE, is
    // skipped.
    TCF_Global_Form7::SetFlagField(ds, {"NOME", "AUSENTE"}, flags({ProviderFlag::Hidden}));
    QCOMPARE(ds.fields[1].providerFlags, flags({ProviderFlag::Hidden}));
    QVERIFY(!ds.fields[1].required);
    QVERIFY(ds.fields[0].required);
    TCF_Global_Form7::SetFlagKey(ds, {"CODIGO", "Codigo_X"});  // names compare exactly
    // Here the key flag is added to the two the field already had.
    QCOMPARE(ds.fields[0].providerFlags,
             flags({ProviderFlag::InUpdate, ProviderFlag::InWhere, ProviderFlag::InKey}));
    // "Codigo_X" did not match "codigo_x", so this field gets no InKey. It also loses InWhere,
    // keeping only Hidden: after SetFlagKey() a field outside the key no longer takes part in the
    // where clause.
    QCOMPARE(ds.fields[2].providerFlags, flags({ProviderFlag::Hidden}));
  }

  // ---- print form ----

  void clickGuardDropsASecondClickWhileAnActionRuns() {
    TCF_Print_Form7 form;
    auto* edit = new QLineEdit(form.clientArea());
    std::vector<QString> order;
    struct ExitWatch : QObject {
      std::vector<QString>* order;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusOut) order->push_back("exit");
        // False lets the event go on to the edit; the filter only watches.
        return false;
      }
    } watch;
    watch.order = &order;
    edit->installEventFilter(&watch);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    edit->setFocus();

    int runs = 0;
    // Clicks again from inside the handler, which is where a second click would arrive if the
    // action processed events. Without the guard the first inner click would start the handler
    // again without end, and the second would raise `prints`.
    form.EventoVisualizaFilho = [&](QObject* sender) {
      ++runs;
      order.push_back("action");
      QCOMPARE(sender, static_cast<QObject*>(form.B_Visualiza));
      QVERIFY(form.BotaoClicado);
      // A click processed while the action runs (both buttons, the menu shortcut) is dropped.
      form.B_Visualiza->click();
      form.B_Imprime->click();
      form.Visualiza1->trigger();
    };
    int prints = 0;
    form.EventoImprimeFilho = [&](QObject*) { ++prints; };
    form.B_Visualiza->click();
    QCOMPARE(runs, 1);
    QCOMPARE(prints, 0);
    QVERIFY(!form.BotaoClicado);
    // In Qt click() does not move the focus by itself. "exit" before "action" therefore shows that
    // the form takes the focus out of the edit before it calls the handler, so an edit's exit code
    // has run by then.
    QCOMPARE(order, (std::vector<QString>{"exit", "action"}));

    // The shortcuts click the buttons, through the same guard.
    form.Imprime1->trigger();
    QCOMPARE(prints, 1);
    QCOMPARE(form.Imprime1->shortcut(), QKeySequence("Ctrl+P"));
    QCOMPARE(form.Visualiza1->shortcut(), QKeySequence("Ctrl+I"));
    QCOMPARE(form.Sair1->shortcut(), QKeySequence("Ctrl+F4"));

    // An error in the handler passes on, and the guard is open again.
    form.EventoVisualizaFilho = [](QObject*) { throw Error("falhou"); };
    // Guard() is called directly because Qt does not support exceptions that leave a slot called
    // through a signal.
    QVERIFY_THROWS_EXCEPTION(Error, form.Guard(form.EventoVisualizaFilho, form.B_Visualiza));
    QVERIFY(!form.BotaoClicado);
    // Sets the flag by hand to stand for an action in progress. Guard() then throws SilentAbort
    // without calling the handler, so `prints` stays at 1.
    form.BotaoClicado = true;
    QVERIFY_THROWS_EXCEPTION(SilentAbort, form.Guard(form.EventoImprimeFilho, form.B_Imprime));
    QCOMPARE(prints, 1);

    QCOMPARE(form.windowTitle(), QString("Relatorio"));
    QCOMPARE(form.B_Visualiza->text(), QString("&Visualiza"));
    QCOMPARE(form.B_Imprime->toolTip(), QString("Imprimir o relatório"));
    QCOMPARE(form.B_Sair->toolTip(), QString("Fechar a janela"));
  }

  void previewWindowIsSharedWhileShownAndFreedAfter() {
    TCF_Print_Form7 form;
    PagedReport report(3);
    bool seen = false;
    // Runs in the event loop of Preview(), which blocks until the window closes. The click on
    // B_Sair is what lets it return, and `seen` stays false if no window exists by then.
    QTimer::singleShot(0, [&] {
      seen = F_Preview7 != nullptr && F_Preview7->ppViewer1->report() == &report && F_Preview7->isVisible();
      if (F_Preview7) F_Preview7->B_Sair->click();
    });
    form.Preview(&form, &report);
    QVERIFY(seen);
    QVERIFY(F_Preview7 == nullptr);
  }

  // ---- preview ----

  void previewPagesThroughTheReport() {
    PagedReport report(5);
    TCF_Preview7 p;
    // Kept small so that the page at 150% is higher than the window; the page key checks need that
    // scroll range.
    p.resize(900, 560);
    p.ppViewer1->setReport(&report);
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    p.activateWindow();
    QVERIFY(!p.Executed);
    QCOMPARE(p.AdrockComboBox1->currentText(), QString("Largura da Página"));
    QCOMPARE(p.L_Status->text(), QString("Página 1"));
    QCOMPARE(report.pageCount(), 1);

    // Entering the page box generates every page, once per showing.
    p.NumEdit1->setFocus();
    // Taking the focus is enough: the page box generates all pages when it is entered, before
    // anything is typed.
    QVERIFY(p.Executed);
    QCOMPARE(report.generateAllCalls, 1);
    QCOMPARE(p.L_Status->text(), QString("Página 1 de 5"));
    p.NumEdit1->selectAll();
    QTest::keyClicks(p.NumEdit1, "3");
    QTest::keyClick(p.NumEdit1, Qt::Key_Return);
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), 3);
    QCOMPARE(p.NumEdit1->text(), QString("3"));
    QCOMPARE(p.L_Status->text(), QString("Página 3 de 5"));
    p.NumEdit1->setText("9");  // beyond the end: the last page
    QTest::keyClick(p.NumEdit1, Qt::Key_Return);
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), 5);

    // SpeedButton3, 4, 5 and 6 go to the first, previous, next and last page. From page 5 the
    // clicks below visit 1, 2, 1 and 5.
    p.SpeedButton3->click();
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), 1);
    p.SpeedButton5->click();
    QCOMPARE(p.NumEdit1->text(), QString("2"));
    p.SpeedButton4->click();
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), 1);
    p.SpeedButton6->click();
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), 5);

    // Zoom: "Tamanho Normal" and "100%" give the same zoom; the focus goes to the page box.
    p.AdrockComboBox1->setFocus();
    p.AdrockComboBox1->setCurrentText("Tamanho Normal");
    // The reference for the zooms that follow: "100%" must equal it and "50%" must be half of it.
    const double normal = p.ppViewer1->scale();
    QCOMPARE(QApplication::focusWidget(), p.NumEdit1);
    p.AdrockComboBox1->setCurrentText("100%");
    QCOMPARE(p.ppViewer1->scale(), normal);
    p.AdrockComboBox1->setCurrentText("50%");
    QCOMPARE(p.ppViewer1->scale(), normal / 2);
    p.AdrockComboBox1->setCurrentText("Página Inteira");
    QCOMPARE(p.ppViewer1->zoomSetting(), ReportViewer::ZoomSetting::WholePage);
    p.AdrockComboBox1->setCurrentText("Largura da Página");
    QCOMPARE(p.ppViewer1->zoomSetting(), ReportViewer::ZoomSetting::PageWidth);
    p.AdrockComboBox1->setCurrentText("150%");
    QVERIFY(p.ppViewer1->verticalBottom() > 0);  // the page is taller than the window

    // Page keys in the page box.
    p.NumEdit1->setFocus();
    QCOMPARE(report.generateAllCalls, 1);
    QTest::keyClick(p.NumEdit1, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), 1);
    QCOMPARE(p.ppViewer1->verticalPosition(), 0);
    QTest::keyClick(p.NumEdit1, Qt::Key_PageUp);  // top of the first page: its bottom
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), 1);
    QCOMPARE(p.ppViewer1->verticalPosition(), p.ppViewer1->verticalBottom());
    QTest::keyClick(p.NumEdit1, Qt::Key_PageDown);  // bottom of a page: the next one from its top
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), 2);
    QCOMPARE(p.ppViewer1->verticalPosition(), 0);
    QTest::keyClick(p.NumEdit1, Qt::Key_PageDown);
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), 2);
    // Page Down moves ten line steps but not past the bottom, hence the min. The Down key that
    // follows adds one step, which makes eleven.
    QCOMPARE(p.ppViewer1->verticalPosition(), std::min(10 * p.ppViewer1->verticalIncrement(), p.ppViewer1->verticalBottom()));
    QTest::keyClick(p.NumEdit1, Qt::Key_Down);
    QCOMPARE(p.ppViewer1->verticalPosition(), std::min(11 * p.ppViewer1->verticalIncrement(), p.ppViewer1->verticalBottom()));
    QTest::keyClick(p.NumEdit1, Qt::Key_End);  // without Ctrl: the bottom of this page
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), 2);
    QCOMPARE(p.ppViewer1->verticalPosition(), p.ppViewer1->verticalBottom());
    QTest::keyClick(p.NumEdit1, Qt::Key_PageUp);  // not at the top: scrolls up
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), 2);
    // There is no lower limit in this expectation, so it holds only when the page scrolls by at
    // least ten steps. The window size and the 150% zoom set above have to provide that.
    QCOMPARE(p.ppViewer1->verticalPosition(), p.ppViewer1->verticalBottom() - 10 * p.ppViewer1->verticalIncrement());
    QTest::keyClick(p.NumEdit1, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);  // not exactly Ctrl
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), 2);
    QTest::keyClick(p.NumEdit1, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(p.ppViewer1->AbsolutePageNo(), 5);
    QTest::keyClick(p.NumEdit1, Qt::Key_Right);
    // The page may be wider than the window by less than one step, or not at all, so the scroll
    // bar's maximum limits the move.
    QCOMPARE(p.ppViewer1->horizontalPosition(), std::min(p.ppViewer1->horizontalIncrement(), p.ppViewer1->horizontalScrollBar()->maximum()));

    // Thousands separators in the page box.
    p.NumEdit1->setText("1.234");
    // The dot separates thousands here, as in Brazilian numbers. setText() without Enter leaves
    // the viewer on its page, so only the reading of the text is checked.
    QCOMPARE(p.typedPage(), 1234);

    // A new showing generates again on entering the box.
    p.hide();
    p.show();
    QVERIFY(!p.Executed);

    // Puts the viewer back to page width at the top of page 1, so that the screenshot does not
    // depend on the steps above.
    p.applyZoom("Largura da Página");
    p.SpeedButton3->click();
    p.ppViewer1->setVerticalPosition(0);
    saveScreenshot(&p, "preview");
  }

  void reportPrintsItsRangeAndSavesToPdf() {
    PagedReport report(4);
    const QString pdf = dir.filePath("relatorio.pdf");
    QVERIFY(saveReportPdf(report, pdf));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(5), QByteArray("%PDF-"));
    // The report starts with one page generated. All four indices, in order, show that saving
    // generates the missing pages before it paints.
    QCOMPARE(report.painted, (std::vector<int>{0, 1, 2, 3}));

    report.painted.clear();
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("faixa.pdf"));
    printer.setPrintRange(QPrinter::PageRange);
    // The printer counts pages from 1 and the report from 0, so 2 to 3 must paint indices 1 and 2.
    printer.setFromTo(2, 3);
    printReport(report, printer);
    QCOMPARE(report.painted, (std::vector<int>{1, 2}));
  }

  // ---- search dialog ----

  void searchStatementAfterSortAndFilter() {
    const QString sql = "SELECT CODIGO, NOME, CIDADE FROM QUIBA.CLIENTE_TESTE";
    QStringList afterSorts, afterFilter;
    std::optional<QString> bound;
    int rows = 0, current = -1;
    bool open = false;
    // Result and field positions count from 1: CODIGO is returned and NOME is preselected. The
    // blanks around the order column must be trimmed before it is quoted.
    const Value v = search(sql, 1, 2, 3, pgStyle::pgWordSearch, " NOME ", [&](TF_PesquisaGlobal7& d) {
      QCOMPARE(d.statementLines().last(), QString("ORDER BY \"NOME\""));
      // In byte order "ABC Peças" comes before "Abc Comércio", because B sorts before b. A
      // collation that ignores case would put them the other way round.
      QCOMPARE(d.cdsMain->value(0, 1), Value(std::string("ABC Peças")));
      // Unlike the positions given to Open(), these column indices count from 0: 2 is CIDADE and 0
      // is CODIGO.
      d.sortByColumn(2);
      d.sortByColumn(0);  // sorting twice leaves one ordering line
      afterSorts = d.statementLines();
      QCOMPARE(d.cdsMain->value(0, 0), Value(std::int64_t{1}));
      // Matches "abc ltda" and "D'Avila Ltda". Two rows are needed here, as a single match would
      // close the dialog before its statement could be read.
      typeAndSearch(d, "NOME", "Contendo", "ltda");
      afterFilter = d.statementLines();
      bound = d.boundValue();
      rows = d.cdsMain->rowCount();
      current = d.DBGrid1->currentIndex().row();
      open = d.isVisible();
      d.sortByColumn(1);  // a new ordering keeps the filter and its value
      QCOMPARE(d.cdsMain->rowCount(), 2);
      // By name the capital D sorts before the small a in byte order, so "D'Avila Ltda" moves
      // ahead of "abc ltda".
      QCOMPARE(d.cdsMain->value(0, 1), Value(std::string("D'Avila Ltda")));
    });
    QVERIFY(is_null(v));
    // The two marker comments stay in the statement, and a filter or an ordering is the line after
    // its own marker. That is how either can be replaced without touching the other.
    QCOMPARE(afterSorts, (QStringList{"SELECT * FROM (", sql, ") PESQUISA", "/*FILTRO*/", "/*ORDEM*/", "ORDER BY \"CODIGO\""}));
    QCOMPARE(afterFilter, (QStringList{"SELECT * FROM (", sql, ") PESQUISA", "/*FILTRO*/", "WHERE UPPER(\"NOME\") LIKE :VALOR",
                                       "/*ORDEM*/", "ORDER BY \"CODIGO\""}));
    QCOMPARE(bound, std::optional<QString>("%LTDA%"));
    QCOMPARE(rows, 2);  // two rows: the list stays open on the first
    QCOMPARE(current, 0);
    QVERIFY(open);
  }

  void searchCaseOptionsAndOperators() {
    struct Case {
      const char* radio;
      const char* column;
      const char* op;
      const char* text;
      int rows;  // rows left in the list; -1: one row found and returned
      qint64 returned;
    };
    // Under RadioMaiuscula or RadioMinuscula, "abc" begins three names whatever their case. Under
    // RadioIdentico it begins only "abc ltda", so the dialog closes and returns 3. In the last
    // case the quotes belong to the bound value and are not read as SQL: no name equals that text,
    // so the list is left empty and open.
    const Case cases[] = {
        {"RadioMaiuscula", "NOME", "Iniciado", "abc", 3, 0},
        {"RadioMinuscula", "NOME", "Iniciado", "ABC", 3, 0},
        {"RadioIdentico", "NOME", "Iniciado", "abc", -1, 3},
        {"RadioIdentico", "NOME", "Iniciado", "Abc", -1, 2},
        {"RadioIdentico", "NOME", "Iniciado", "ABC", -1, 1},
        {"RadioMaiuscula", "NOME", "Finalizado", "  LTDA  ", 2, 0},  // the value is trimmed
        {"RadioMaiuscula", "NOME", "Contendo", "d'avila", -1, 4},    // a quote is found literally
        {"RadioIdentico", "NOME", "Contendo", "'", -1, 4},
        {"RadioIdentico", "NOME", "Contendo", "0%", -1, 6},
        {"RadioIdentico", "CIDADE", "=", "Recife", 2, 0},
        {"RadioIdentico", "CODIGO", "=", "5", -1, 5},
        {"RadioIdentico", "CODIGO", ">=", "5", 2, 0},
        {"RadioIdentico", "CODIGO", "<", "2", -1, 1},
        {"RadioIdentico", "CODIGO", "<>", "1", 5, 0},
        {"RadioIdentico", "NOME", "=", "x' OR '1'='1", 0, 0},
    };
    for (const Case& c : cases) {
      // Stays -1 when the search closes the dialog by itself, which is the value the table uses
      // for "one row returned".
      int rows = -1;
      const Value v = search("SELECT CODIGO, NOME, CIDADE FROM QUIBA.CLIENTE_TESTE", 1, 1, 1, pgStyle::pgWordSearch, "",
                             [&](TF_PesquisaGlobal7& d) {
                               d.findChild<QRadioButton*>(c.radio)->setChecked(true);
                               typeAndSearch(d, c.column, c.op, c.text);
                               if (d.isVisible()) rows = d.cdsMain->rowCount();
                             });
      const QByteArray what = QByteArray(c.radio) + " " + c.column + " " + c.op + " [" + c.text + "]";
      QVERIFY2(rows == c.rows, what.constData());
      if (c.rows == -1) QVERIFY2(v == Value(std::int64_t{c.returned}), what.constData());
      else QVERIFY2(is_null(v), what.constData());
    }
    // The last case left RadioIdentico checked on the shared dialog.
    F_PesquisaGlobal7().RadioMaiuscula->setChecked(true);
  }

  void predicadoBindsTheValueWithItsWildcards() {
    QCOMPARE(TF_PesquisaGlobal7::Predicado("Contendo", " a ").text, QString("LIKE :VALOR"));
    // The blanks are trimmed before the wildcards are added, giving "%a%" and not "% a %". The
    // wildcards travel in the parameter, while the statement holds only the placeholder.
    QCOMPARE(TF_PesquisaGlobal7::Predicado("Contendo", " a ").parameter, QString("%a%"));
    QCOMPARE(TF_PesquisaGlobal7::Predicado("Iniciado", "a").parameter, QString("a%"));
    QCOMPARE(TF_PesquisaGlobal7::Predicado("Finalizado", "a").parameter, QString("%a"));
    for (const char* op : {"=", "<", "<=", ">", ">=", "<>"}) {
      QCOMPARE(TF_PesquisaGlobal7::Predicado(op, "O'Neil ").text, QString(op) + " :VALOR");
      // The quote is not doubled, because the value is bound and never becomes part of the SQL
      // text.
      QCOMPARE(TF_PesquisaGlobal7::Predicado(op, "O'Neil ").parameter, QString("O'Neil"));
    }
  }

  void searchHidesRowIdAndReturnsTheResultColumn() {
    QStringList columns;
    bool rowIdHidden = false;
    QString preselected;
    QString operatorShown;
    // Positions count ROWID although the dialog hides it, so 3 means NOME both for the result and
    // for the preselected column. Operator 4 is "=".
    const Value v = search("SELECT ROWID, CODIGO, NOME FROM QUIBA.CLIENTE_TESTE WHERE CODIGO = 5", 3, 3, 4,
                           pgStyle::pgWordSearch, "", [&](TF_PesquisaGlobal7& d) {
                             for (int i = 0; i < d.ComboBox1->count(); ++i) columns << d.ComboBox1->itemText(i);
                             rowIdHidden = d.DBGrid1->isColumnHidden(0) && !d.DBGrid1->isColumnHidden(1);
                             preselected = d.ComboBox1->currentText();
                             operatorShown = d.ComboBox2->currentText();
                             QCOMPARE(d.focusWidget(), d.Word_Search);
                             d.activateWindow();
                             QVERIFY(QTest::qWaitForWindowActive(&d));
                             d.DBGrid1->setFocus();
                             QTest::keyClick(d.DBGrid1, Qt::Key_Return);  // Enter in the list: OK
                           });
    QCOMPARE(columns, (QStringList{"CODIGO", "NOME"}));
    QVERIFY(rowIdHidden);
    QCOMPARE(preselected, QString("NOME"));
    QCOMPARE(operatorShown, QString("="));
    QCOMPARE(v, Value(std::string("Zeta")));
  }

  void singleStyleShowsTheRowsOnly() {
    // The starting values are the opposite of what is expected, so the checks fail if the lambda
    // never runs.
    bool barShown = true, localizaEnabled = true;
    int tag = -1;
    const Value v = search("SELECT CODIGO, NOME FROM QUIBA.CLIENTE_TESTE", 2, 1, 1, pgStyle::pgSingle, "CODIGO",
                           [&](TF_PesquisaGlobal7& d) {
                             barShown = d.Panel1->isVisible() || d.B_Localiza->isVisible();
                             localizaEnabled = d.Pesquisar1->isEnabled();
                             tag = d.Tag;
                             QCOMPARE(d.focusWidget(), d.DBGrid1);
                             d.activateWindow();
                             QVERIFY(QTest::qWaitForWindowActive(&d));
                             // Selects a row before Escape, so the null result comes from
                             // cancelling and not from an empty selection.
                             d.DBGrid1->setCurrentIndex(d.cdsMain->index(1, 0));
                             QTest::keyClick(&d, Qt::Key_Escape);
                           });
    QVERIFY(!barShown);
    QVERIFY(!localizaEnabled);
    QCOMPARE(tag, 0);
    QVERIFY(is_null(v));  // cancelled
    const Value second = search("SELECT CODIGO, NOME FROM QUIBA.CLIENTE_TESTE", 2, 1, 1, pgStyle::pgSingle, "CODIGO",
                                [](TF_PesquisaGlobal7& d) {
                                  // Row index 1 in CODIGO order is client 2, and result position 2
                                  // is the name.
                                  d.DBGrid1->setCurrentIndex(d.cdsMain->index(1, 1));
                                  d.B_OK->click();
                                });
    QCOMPARE(second, Value(std::string("Abc Comércio")));
  }

  void searchScreenshot() {
    search("SELECT CODIGO, NOME, CIDADE FROM QUIBA.CLIENTE_TESTE", 1, 2, 3, pgStyle::pgWordSearch, "NOME",
           [](TF_PesquisaGlobal7& d) {
             // The text is set but Return is not pressed, so the picture shows the whole list.
             d.Word_Search->setText("Santos");
             saveScreenshot(&d, "search");
           });
    TCF_Print_Form7 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    saveScreenshot(&form, "print_form");
  }

  // ---- helpers of the unit ----

  void replaceAllTable() {
    // The scan goes from left to right and does not read its own output again: "banana" with "a"
    // to "aa" ends after three replacements, and in "aaa" the first two letters become "b" while
    // the last one stays. An empty search text changes nothing. The "ã" takes two bytes in UTF-8,
    // so the result can be shorter than the input.
    struct Row {
      const char *text, *find, *replacement, *expected;
    } rows[] = {
        {"a-b-c", "-", "+", "a+b+c"},
        {"banana", "a", "aa", "baanaanaa"},  // the same letter twice: each doubled once
        {"aaa", "aa", "b", "ba"},
        {"Abc abc", "abc", "x", "Abc x"},  // case-sensitive
        {"abc", "", "x", "abc"},
        {"", "a", "b", ""},
        {"São Paulo", "ã", "a", "Sao Paulo"},
        {"abc", "abc", "", ""},
    };
    for (const Row& r : rows) QCOMPARE(ReplaceAll(r.text, r.find, r.replacement), std::string(r.expected));
  }

  void checkPeriodTable() {
    // A date of 0 or less counts as not filled in. The start is checked first, so {0, 0} reports
    // only the start; equal dates are a valid period; and a reversed one sends the focus to the
    // start.
    struct Row {
      double start, end;
      bool ok;
      std::string_view message;
      const char* focused;
    } rows[] = {
        {0, 0, false, kPeriodNoStart, "start"},       {-1, 10, false, kPeriodNoStart, "start"},
        {45000, 0, false, kPeriodNoEnd, "end"},        {45000, 45000, true, {}, ""},
        {45000, 45001, true, {}, ""},                  {45001, 45000, false, kPeriodReversed, "start"},
    };
    for (const Row& r : rows) {
      // A new recorder for each row, so that exactly one box per refused period can be checked.
      RecordingUi ui;
      std::string focused;
      const bool ok = cobranca::CheckPeriod(ui, [&] { focused = "start"; }, [&] { focused = "end"; }, r.start, r.end);
      QCOMPARE(ok, r.ok);
      QCOMPARE(focused, std::string(r.focused));
      if (r.ok) {
        QVERIFY(ui.boxes.empty());
      } else {
        QCOMPARE(ui.boxes.size(), std::size_t{1});
        QCOMPARE(ui.boxes[0].first, std::string(".:: Advertência ::."));
        QCOMPARE(ui.boxes[0].second, std::string(r.message));
      }
    }
    RecordingUi ui;
    QVERIFY(!cobranca::CheckPeriod(ui, {}, {}, 0, 0));  // no boxes to focus
  }

  void databaseUserAndCompanyLogo() {
    // The login was given as "quiba"; the user name comes back in capitals.
    QCOMPARE(DatabaseUser(db()), std::string("QUIBA"));
    auto logo = CompanyLogo();
    QVERIFY(logo != nullptr);
    QCOMPARE(logo->size(), QSize(64, 24));
    Library::global().session().SetEmpresa(2);  // a company without a row
    // Has to come before the insert below, while company 2 still has no row.
    QVERIFY(CompanyLogo(db()) == nullptr);
    // Binary literals differ: SQLite takes X'...', PostgreSQL takes a string that begins with \x.
    db().exec_script(serverDatabase.empty() ? "INSERT INTO QUIBA_FIS.EMPRESA VALUES (2, X'00010203');"
                                            : "INSERT INTO QUIBA_FIS.EMPRESA VALUES (2, '\\x00010203');");  // not an image
    QVERIFY(CompanyLogo(db()) == nullptr);
    // The session is shared, so later tests must find company 1 again.
    Library::global().session().SetEmpresa(1);
  }

  // ---- command line ----

  void searchCommand() {
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child would inherit these three from the test's own environment. Without them it has no
    // display and must refuse to run.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    cli.setProcessEnvironment(env);
    const QStringList args{"search", "--db", dbPath, "SELECT CODIGO, NOME FROM QUIBA.CLIENTE_TESTE",
                           "--result", "2", "--field", "2", "--operator", "1", "--value", "zet"};
    // Only "Zeta" matches "zet", so the offscreen run further down can finish without a click.
    cli.start(COBRANCA_CLI_PATH, args);
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 1);
    const QByteArray err = cli.readAllStandardError();
    // One line on standard error and nothing on standard output, so a script that reads the output
    // never takes an error for a result.
    QCOMPARE(err.count('\n'), 1);
    QVERIFY(err.contains("no display"));
    QVERIFY(cli.readAllStandardOutput().isEmpty());

    env.insert("QT_QPA_PLATFORM", "offscreen");
    cli.setProcessEnvironment(env);
    cli.start(COBRANCA_CLI_PATH, args);
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.readAllStandardOutput(), QByteArray("Zeta\n"));
    QCOMPARE(cli.exitCode(), 0);

    // Two rows found with nobody to click: cancelled, nothing printed.
    QStringList two = args;
    // The search value is the last argument. Three names match "abc", so the search cannot settle
    // on one row.
    two.last() = "abc";
    cli.start(COBRANCA_CLI_PATH, two);
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 1);
    QVERIFY(cli.readAllStandardOutput().isEmpty());
    QVERIFY(cli.readAllStandardError().contains("did not find exactly one row"));
  }
};

// Makes the QApplication that the widgets need and runs the slots of FormsTest. The moc include
// after it is required because a class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_MAIN(FormsTest)
#include "forms_test.moc"
