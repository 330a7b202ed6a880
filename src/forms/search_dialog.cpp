/*
 * Shows the rows of a caller's select statement in a modal grid and hands back one value of the
 * chosen row. The statement is kept in lines_ as text with two marker comments. A title click
 * rewrites what follows the order marker, a search rewrites what follows the filter marker, and
 * openRows then runs the whole text again and reloads the grid's model. Open has to come first,
 * since it lays down the markers and clears the bound value. One shared instance serves successive
 * searches, so each Open starts by resetting that state.
 */
#include "forms/search_dialog.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

#include "common/text.h"
#include "forms/search_command.h"
#include "library/library.h"
#include "library/search_helpers.h"
#include "session/sqlite_database.h"

namespace cobranca::forms {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The database's upper- and lower-case functions fold the letters a to z only: the value is
// folded the same way, so that both sides compare alike.
QString foldUpper(const QString& v) { return qs(ascii_upper(v.toStdString())); }
// Works on the UTF-8 bytes one at a time, so accented letters stay as they are: "AÇÃO" becomes
// "aÇÃo".
QString foldLower(const QString& v) {
  std::string s = v.toStdString();
  for (char& c : s) c = ascii_lower(c);
  return qs(s);
}

// Doubling the inner quotes keeps any column name a single SQL identifier, blanks and reserved
// words included: a"b becomes "a""b".
QString quotedIdentifier(const QString& name) {
  QString q = name;
  q.replace('"', "\"\"");
  return '"' + q + '"';
}

// Hourglass while the statement runs; the normal cursor comes back however it ends.
struct WaitCursor {
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  // Override cursors form a stack, and a copy would pop it twice for one push.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// LIKE compares letters exactly, as the ERP's database does, while the search's statement runs.
struct ExactLike {
  // The cast gives null for a database that is not SQLite, and both the constructor and the
  // destructor then do nothing.
  explicit ExactLike(Database& db) : db_(dynamic_cast<SqliteDatabase*>(&db)) {
    // The setting belongs to the whole connection, not to one statement, which is why the
    // destructor has to switch it off again.
    if (db_) db_->exec_script("PRAGMA case_sensitive_like = ON;");
  }
  ~ExactLike() {
    try {
      if (db_) db_->exec_script("PRAGMA case_sensitive_like = OFF;");
    } catch (...) {
      // The connection is gone with its setting.
    }
  }
  ExactLike(const ExactLike&) = delete;
  ExactLike& operator=(const ExactLike&) = delete;
  SqliteDatabase* db_;
};

bool isNumber(const Value& v) {
  return std::holds_alternative<std::int64_t>(v) || std::holds_alternative<Decimal>(v) ||
         std::holds_alternative<ExactNumber>(v);
}

}  // namespace

// ---- rows ----

void ResultRows::load(std::vector<std::string> columns, std::vector<std::vector<Value>> rows) {
  // The reset makes the view drop its current index without a currentRowChanged signal, so
  // current_ is set here by hand: row 0, or -1 when there are no rows.
  beginResetModel();
  // Must be read before the move below empties the argument. A result with columns but no rows
  // counts as open; clear() passes no columns and so closes it.
  open_ = !columns.empty();
  columns_ = std::move(columns);
  rows_ = std::move(rows);
  current_ = rows_.empty() ? -1 : 0;
  endResetModel();
}

const Value& ResultRows::value(int row, int column) const {
  // The method returns a reference, so the null for an out-of-range cell needs an object that
  // outlives the call. References to real cells hold until the next load.
  static const Value kNull;
  if (row < 0 || row >= static_cast<int>(rows_.size())) return kNull;
  const auto& r = rows_[static_cast<std::size_t>(row)];
  if (column < 0 || column >= static_cast<int>(r.size())) return kNull;
  return r[static_cast<std::size_t>(column)];
}

// Both the old and the new row header are announced as changed, so the triangle is erased in one
// place and drawn in the other. -1 stands for no current row.
void ResultRows::setCurrentRow(int row) {
  const int old = current_;
  current_ = row;
  if (old >= 0) emit headerDataChanged(Qt::Vertical, old, old);
  if (row >= 0) emit headerDataChanged(Qt::Vertical, row, row);
}

// Cells of a table have no children, so a valid parent must answer 0, here and in columnCount.
int ResultRows::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}
int ResultRows::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ResultRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Value& v = value(index.row(), index.column());
  if (role == Qt::DisplayRole) return qs(value_text(v));
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Qt::Alignment((isNumber(v) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
  return {};
}

QVariant ResultRows::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal)
    return section >= 0 && section < static_cast<int>(columns_.size()) ? qs(columns_[static_cast<std::size_t>(section)]) : QVariant();
  // The row indicator marks the current row.
  return section == current_ ? QString::fromUtf8("\u25B6") : QString();
}

// ---- dialog ----

TF_PesquisaGlobal7::TF_PesquisaGlobal7(QWidget* parent) : QDialog(parent) {
  setObjectName("F_PesquisaGlobal7");
  setWindowTitle("Pesquisa ");
  setFont(formFont());
  resize(506, 360);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  strip = makeToolStrip(this, layout, "ToolBar2");
  ToolBar2 = strip.toolBar;
  B_OK = makeFlatButton(ToolBar2, "B_OK", "&OK", QString(), 65, 26);
  B_Cancela = makeFlatButton(ToolBar2, "B_Cancela", "&Cancela", QString(), 65, 26);
  ToolButton2 = makeDivider(ToolBar2, "ToolButton2", 8);
  Panel2 = new QFrame(ToolBar2);
  Panel2->setObjectName("Panel2");
  Panel2->setFixedSize(1, 22);
  Panel2->setFrameShape(QFrame::VLine);
  B_Localiza = makeFlatButton(ToolBar2, "B_Localiza", "&Localizar", "Localiza um registro", 65, 26);
  // Matches the empty search box; the textChanged connection below enables the button once there
  // is text.
  B_Localiza->setEnabled(false);
  B_Tabela = makeFlatButton(ToolBar2, "B_Tabela", "&Tabela", QString(), 65, 26);
  ToolBar2->addWidget(B_OK);
  ToolBar2->addWidget(B_Cancela);
  ToolBar2->addWidget(ToolButton2);
  ToolBar2->addWidget(Panel2);
  ToolBar2->addWidget(B_Localiza);
  // A tool bar shows and hides its widgets through the action that addWidget returns, so
  // visibility is set on the action and not on the button.
  ToolBar2->addWidget(B_Tabela)->setVisible(false);

  // Search bar: column, operator and value, then the case choice.
  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(54);
  auto* bar = new QVBoxLayout(Panel1);
  bar->setContentsMargins(8, 5, 8, 4);
  bar->setSpacing(3);
  auto* fields = new QHBoxLayout;
  fields->setSpacing(6);
  ComboBox1 = new QComboBox(Panel1);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setFixedWidth(145);
  ComboBox2 = new QComboBox(Panel1);
  ComboBox2->setObjectName("ComboBox2");
  ComboBox2->setFixedWidth(81);
  // The order is part of Open's contract: DefaultOperator counts from 1 in this list, so 3 selects
  // "Contendo". Predicado compares these same texts, and the last six go into the SQL as they
  // stand.
  ComboBox2->addItems({"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"});
  Word_Search = new QLineEdit(Panel1);
  Word_Search->setObjectName("Word_Search");
  Word_Search->setFixedWidth(196);
  fields->addWidget(ComboBox1);
  fields->addWidget(ComboBox2);
  fields->addWidget(Word_Search);
  fields->addStretch(1);
  bar->addLayout(fields);
  auto* cases = new QHBoxLayout;
  cases->setSpacing(14);
  RadioMaiuscula = new QRadioButton(QString::fromUtf8("&Maiúsculas"), Panel1);
  RadioMaiuscula->setObjectName("RadioMaiuscula");
  // The three radio buttons share Panel1 as parent, which makes them mutually exclusive without a
  // button group.
  RadioMaiuscula->setChecked(true);
  RadioMinuscula = new QRadioButton(QString::fromUtf8("Mi&núsculas"), Panel1);
  RadioMinuscula->setObjectName("RadioMinuscula");
  RadioIdentico = new QRadioButton(QString::fromUtf8("&Idêntico"), Panel1);
  RadioIdentico->setObjectName("RadioIdentico");
  cases->addWidget(RadioMaiuscula);
  cases->addWidget(RadioMinuscula);
  cases->addWidget(RadioIdentico);
  cases->addStretch(1);
  bar->addLayout(cases);
  layout->addWidget(Panel1);

  cdsMain = new ResultRows(this);
  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName("DBGrid1");
  DBGrid1->setModel(cdsMain);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setShowGrid(true);
  // The view's own sorting stays off because a title click sorts by running the statement again;
  // the clickable sections below supply that click.
  DBGrid1->setSortingEnabled(false);
  DBGrid1->horizontalHeader()->setSectionsClickable(true);
  DBGrid1->horizontalHeader()->setHighlightSections(true);
  DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  DBGrid1->horizontalHeader()->setFont(formFont(8, true));
  DBGrid1->horizontalHeader()->setMouseTracking(true);
  DBGrid1->verticalHeader()->setDefaultSectionSize(18);
  DBGrid1->verticalHeader()->setFixedWidth(14);
  DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  layout->addWidget(DBGrid1, 1);

  // PopupMenu1 (the form's) and PopupMenu2 (the search box's).
  auto item = [&](QWidget* owner, const char* name, const char* caption, QList<QKeySequence> keys,
                  Qt::ShortcutContext context, auto action) {
    auto* a = new QAction(QString::fromUtf8(caption), owner);
    a->setObjectName(name);
    a->setShortcuts(keys);
    a->setShortcutContext(context);
    connect(a, &QAction::triggered, this, action);
    return a;
  };
  // Return is the main key and Enter the one on the keypad; Qt treats them as two keys.
  const QList<QKeySequence> enter{QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)};
  // The shortcut goes through the button, and click() does nothing on a disabled one, so F3 with
  // an empty search box is ignored.
  Pesquisar1 = item(this, "Pesquisar1", "&Localizar", {QKeySequence(Qt::Key_F3)}, Qt::WindowShortcut,
                    [this] { B_Localiza->click(); });
  auto* n1 = new QAction(this);
  n1->setObjectName("N1");
  n1->setSeparator(true);
  // Enter means OK in the list, and searching in the search box.
  OK1 = item(DBGrid1, "OK1", "OK", enter, Qt::WidgetShortcut, [this] { B_OK->click(); });
  Cancela1 = item(this, "Cancela1", "Cancela", {QKeySequence(Qt::Key_Escape)}, Qt::WindowShortcut,
                  [this] { B_Cancela->click(); });
  // A shortcut works only once its action is added to a widget; being the parent is not enough.
  addActions({Pesquisar1, n1, Cancela1});
  DBGrid1->addAction(OK1);
  setContextMenuPolicy(Qt::CustomContextMenu);
  DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  auto popup1 = [this, n1](const QPoint&) {
    // The menu lives on the stack for one showing. The actions belong to the dialog and the grid,
    // so they survive it.
    QMenu menu(this);
    menu.setObjectName("PopupMenu1");
    menu.addActions({Pesquisar1, n1, OK1, Cancela1});
    menu.exec(QCursor::pos());
  };
  connect(this, &QWidget::customContextMenuRequested, this, popup1);
  connect(DBGrid1, &QWidget::customContextMenuRequested, this, popup1);
  // Calls the search directly instead of clicking the button, so Enter also works on an empty box,
  // where "Iniciado" yields the pattern "%". A single match closes the dialog inside the call,
  // hence the visibility test before the focus moves.
  Localizar1 = item(Word_Search, "Localizar1", "Localizar", enter, Qt::WidgetShortcut, [this] {
    B_LocalizaClick();
    if (isVisible()) DBGrid1->setFocus();
  });
  Word_Search->addAction(Localizar1);
  Word_Search->setContextMenuPolicy(Qt::ActionsContextMenu);

  connect(B_OK, &QToolButton::clicked, this, &QDialog::accept);
  connect(B_Cancela, &QToolButton::clicked, this, &QDialog::reject);
  connect(B_Localiza, &QToolButton::clicked, this, &TF_PesquisaGlobal7::B_LocalizaClick);
  connect(DBGrid1, &QTableView::doubleClicked, this, [this] { B_OK->click(); });
  connect(Word_Search, &QLineEdit::textChanged, this,
          [this](const QString& t) { B_Localiza->setEnabled(!t.isEmpty()); });
  connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TF_PesquisaGlobal7::sortByColumn);
  // The selection model is created by setModel, so this connection has to come after it and would
  // be lost if another model were set.
  connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& now) { cdsMain->setCurrentRow(now.isValid() ? now.row() : -1); });
}

TF_PesquisaGlobal7::~TF_PesquisaGlobal7() = default;

// Searches from the end because the caller's SQL is itself one of the lines: should it contain the
// marker text, the dialog's own marker, which comes later, still wins. Answers -1 when there is
// none.
int TF_PesquisaGlobal7::lastLineWith(const char* marker) const {
  for (int i = static_cast<int>(lines_.size()) - 1; i >= 0; --i)
    if (lines_[i].contains(QLatin1String(marker))) return i;
  return -1;
}

// Fetches everything into local vectors before touching the model, so an exception from the query
// leaves the grid with its former rows.
void TF_PesquisaGlobal7::openRows() {
  const std::string text = lines_.join('\n').toStdString();
  std::vector<std::string> columns;
  std::vector<std::vector<Value>> rows;
  {
    Database& db = main_session().db();
    // Declared before the query, so it is destroyed after it: LIKE stays exact until the last row
    // is read and the statement is released.
    ExactLike exact(db);
    auto q = db.query(text);
    // Before the first search the text has no :VALOR, and parameter_ is empty, so nothing is
    // bound. The two must change together.
    if (parameter_) q->bind("VALOR", Value(parameter_->toStdString()));
    // The first step is taken ahead of the loop and its result starts it, so no row is skipped,
    // and the titles are filled in even when no row comes.
    bool more = q->next();
    for (int c = 0; c < q->column_count(); ++c) columns.push_back(q->column_name(c));
    for (; more; more = q->next()) {
      std::vector<Value> row;
      row.reserve(columns.size());
      for (int c = 0; c < static_cast<int>(columns.size()); ++c) row.push_back(q->get(c));
      rows.push_back(std::move(row));
    }
  }
  cdsMain->load(std::move(columns), std::move(rows));
  hideRowIdColumns();
  // Has to follow the load, whose reset cleared the current index.
  if (cdsMain->rowCount() > 0) DBGrid1->setCurrentIndex(cdsMain->index(0, 0));
}

// Sets the hidden state of every column both ways, because the view is reused and a position
// hidden for one statement may hold an ordinary column in the next. Widths are kept between 64 and
// 260 pixels: 40 becomes 64, and 400 becomes 260.
void TF_PesquisaGlobal7::hideRowIdColumns() {
  for (int c = 0; c < cdsMain->columnCount(); ++c)
    DBGrid1->setColumnHidden(c, ascii_upper(cdsMain->columns()[static_cast<std::size_t>(c)]) == "ROWID");
  DBGrid1->resizeColumnsToContents();
  for (int c = 0; c < cdsMain->columnCount(); ++c)
    DBGrid1->setColumnWidth(c, std::min(std::max(DBGrid1->columnWidth(c), 64), 260));
}

Value TF_PesquisaGlobal7::Open(const QString& SQL, int ResultField_, int DefaultField, int DefaultOperator,
                               pgStyle Style, const QString& OrderField) {
  // Empties the grid first, so a statement that fails does not leave the previous search's rows
  // behind.
  cdsMain->clear();
  // The markers are SQL comments, so the statement runs with them in place. Wrapping the caller's
  // SQL lets a WHERE and an ORDER BY be added without parsing it, and lets them name its result
  // columns.
  lines_ = {"SELECT * FROM (", SQL, kSubqueryEnd, kFilterMarker, kOrderMarker};
  parameter_.reset();
  if (!OrderField.trimmed().isEmpty()) lines_.append("ORDER BY " + quotedIdentifier(OrderField.trimmed()));
  {
    WaitCursor wait;
    openRows();
  }

  if (Style == pgStyle::pgWordSearch) {
    Panel1->setVisible(true);
    Pesquisar1->setEnabled(true);
    ComboBox1->clear();
    for (const auto& c : cdsMain->columns()) ComboBox1->addItem(qs(c));
    // Chosen while ROWID is still in the list, so that DefaultField counts the statement's
    // columns. With ROWID, CODIGO, NOME and DefaultField 3, index 2 is NOME; removing ROWID shifts
    // it to index 1, still NOME.
    ComboBox1->setCurrentIndex(DefaultField - 1);
    for (int i = 0; i < ComboBox1->count(); ++i)
      if (ComboBox1->itemText(i).toUpper() == "ROWID") {
        ComboBox1->removeItem(i);
        break;
      }
    ComboBox2->setCurrentIndex(DefaultOperator - 1);
    // showEvent reads Tag to pick the focus and allow the automatic search, so it must be set
    // before exec.
    Tag = 1;
  } else {
    Panel1->setVisible(false);
    Pesquisar1->setEnabled(false);
    Tag = 0;
  }
  for (QAction* a : ToolBar2->actions())
    if (ToolBar2->widgetForAction(a) == B_Localiza) a->setVisible(Style == pgStyle::pgWordSearch);

  // Stays null when the dialog is cancelled or no row is current. A hidden ROWID column can still
  // be the answer, since the value comes from the model.
  Value result;
  if (exec() == QDialog::Accepted) {
    const QModelIndex at = DBGrid1->currentIndex();
    if (at.isValid()) result = cdsMain->value(at.row(), ResultField_ - 1);
  }
  cdsMain->clear();
  // In list mode showEvent does not consume the text; dropping it here keeps it out of the next
  // Open.
  autoSearch_.reset();
  return result;
}

void TF_PesquisaGlobal7::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (Tag == 1) {
    Word_Search->setFocus();
    // The box keeps the word of the previous search; selecting it lets typing replace it.
    Word_Search->selectAll();
  } else {
    DBGrid1->setFocus();
  }
  if (autoSearch_ && Tag == 1) {
    const QString text = *autoSearch_;
    // Taken and cleared before the timer is set, so another show event does not search twice.
    autoSearch_.reset();
    // Delayed until the event loop runs, because the search may close the dialog, which should not
    // happen while it is still being shown. A single match has closed it by the time of the
    // visibility test.
    QTimer::singleShot(0, this, [this, text] {
      Word_Search->setText(text);
      B_Localiza->click();
      if (unattended_ && isVisible()) B_Cancela->click();
    });
  }
}

// "Iniciado" with " SIL " gives LIKE :VALOR bound to "SIL%"; ">=" with "10" gives >= :VALOR bound
// to "10". The operator becomes SQL text, so it must be one from ComboBox2, while the value
// travels as a parameter.
Condition TF_PesquisaGlobal7::Predicado(const QString& operador, const QString& valor) {
  const QString v = valor.trimmed();
  if (operador == "Contendo") return {"LIKE :VALOR", '%' + v + '%'};
  if (operador == "Iniciado") return {"LIKE :VALOR", v + '%'};
  if (operador == "Finalizado") return {"LIKE :VALOR", '%' + v};
  return {operador + " :VALOR", v};
}

void TF_PesquisaGlobal7::sortByColumn(int column) {
  if (column < 0 || column >= cdsMain->columnCount()) return;
  WaitCursor wait;
  const int at = lastLineWith(kOrderMarker);
  // Everything from the order marker on is replaced, so a new title click supersedes the last one.
  // The filter lines stand before it and, with parameter_, stay in force.
  if (at >= 0) lines_.erase(lines_.begin() + at, lines_.end());
  lines_.append(kOrderMarker);
  lines_.append("ORDER BY " + quotedIdentifier(qs(cdsMain->columns()[static_cast<std::size_t>(column)])));
  openRows();
}

void TF_PesquisaGlobal7::B_LocalizaClick() {
  {
    WaitCursor wait;
    int filter = lastLineWith(kFilterMarker);
    const int order = lastLineWith(kOrderMarker);
    // Removes the old filter but leaves the order marker. After a first search the filter marker
    // is at 3, WHERE at 4 and the order marker at 5; erasing 3 and 4 brings the order marker to 3,
    // where the new filter is inserted ahead of it.
    if (filter >= 0 && order > filter) lines_.erase(lines_.begin() + filter, lines_.begin() + order);
    if (filter < 0) filter = order >= 0 ? order : static_cast<int>(lines_.size());

    QString column = quotedIdentifier(ComboBox1->currentText());
    QString value = Word_Search->text();
    // The column and the value must be folded alike or nothing would match. With RadioIdentico
    // neither is touched.
    if (RadioMaiuscula->isChecked()) {
      value = foldUpper(value);
      column = "UPPER(" + column + ")";
    } else if (RadioMinuscula->isChecked()) {
      value = foldLower(value);
      column = "LOWER(" + column + ")";
    }
    const Condition c = Predicado(ComboBox2->currentText(), value);
    lines_.insert(filter, kFilterMarker);
    lines_.insert(filter + 1, "WHERE " + column + " " + c.text);
    parameter_ = c.parameter;
    openRows();
  }
  // One row found closes the dialog with it; a second row leaves the list open on the first.
  if (cdsMain->rowCount() == 1) B_OK->click();
}

// ---- the shared instance and the unit's helpers ----

namespace {
// Owns the shared dialog, which has no parent widget to delete it.
std::unique_ptr<TF_PesquisaGlobal7> g_search;
}

TF_PesquisaGlobal7& F_PesquisaGlobal7() {
  if (!g_search) g_search = std::make_unique<TF_PesquisaGlobal7>();
  return *g_search;
}

// Ends every reference handed out by F_PesquisaGlobal7; the next call there builds a new dialog.
// As a widget, it has to go before the QApplication does.
void FreePesquisaGlobal7() { g_search.reset(); }

std::unique_ptr<QImage> CompanyLogo(Database& db) {
  try {
    const auto bytes = CompanyLogoBytes(db);
    if (!bytes) return nullptr;
    auto image = std::make_unique<QImage>();
    // The image format is recognised from the bytes themselves; data that cannot be read as an
    // image gives null.
    if (!image->loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size())))
      return nullptr;
    return image;
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<QImage> CompanyLogo() {
  // Needs its own handler because getting the main session's database can fail before the other
  // overload's try begins.
  try {
    return CompanyLogo(main_session().db());
  } catch (...) {
    return nullptr;
  }
}

bool CheckPeriod(QWidget* StartBox, QWidget* EndBox, double Start, double End) {
  DialogUi ui(StartBox ? StartBox->window() : nullptr);
  // A missing box yields an empty function instead of one that would dereference null.
  auto focus = [](QWidget* box) -> std::function<void()> {
    if (!box) return {};
    return [box] { box->setFocus(); };
  };
  // The qualified name selects the library's check in the outer namespace, not this function.
  return cobranca::CheckPeriod(ui, focus(StartBox), focus(EndBox), Start, End);
}

}  // namespace cobranca::forms
