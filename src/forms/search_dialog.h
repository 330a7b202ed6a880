// TF_PesquisaGlobal7: the library's lookup dialog. Shows the rows of any select statement, sorts
// by a title click, filters by a word against a column, and answers one column of the chosen row.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <QTableView>
#include <QToolButton>

#include "forms/widgets.h"
#include "library/value.h"
#include "session/database.h"

class QMenu;

namespace cobranca::forms {

enum class pgStyle { pgSingle, pgWordSearch };

// The rows of the statement, all fetched (the in-memory dataset behind the grid).
class ResultRows : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;
  void load(std::vector<std::string> columns, std::vector<std::vector<Value>> rows);
  void clear() { load({}, {}); }
  bool isOpen() const { return open_; }
  const std::vector<std::string>& columns() const { return columns_; }
  const Value& value(int row, int column) const;
  void setCurrentRow(int row);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<std::string> columns_;
  std::vector<std::vector<Value>> rows_;
  int current_ = -1;
  bool open_ = false;
};

// The filter condition that follows the column expression, and the text bound to its parameter.
struct Condition {
  QString text;
  QString parameter;
};

class TF_PesquisaGlobal7 : public QDialog {
  Q_OBJECT

 public:
  // Reads through the library's main connection, as it is at each query.
  explicit TF_PesquisaGlobal7(QWidget* parent = nullptr);
  ~TF_PesquisaGlobal7() override;

  // Shows the rows of `SQL` modally; answers column `ResultField` (1-based) of the chosen row
  // when closed with OK, null otherwise.
  Value Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
             const QString& OrderField);

  // The condition for an operator of ComboBox2 and a value (trimmed); the value is bound as the
  // statement's parameter, wildcards included.
  static Condition Predicado(const QString& operador, const QString& valor);

  // Types `text` into the search box once the dialog shows, and searches, as a person would.
  void setAutoSearch(std::optional<QString> text) { autoSearch_ = std::move(text); }
  // With nobody to see the dialog (a platform without a screen), a typed search that leaves the
  // list open ends the dialog as cancelled instead of waiting for a click that never comes.
  void setUnattended(bool unattended) { unattended_ = unattended; }

  // The statement as it runs, one entry per line.
  const QStringList& statementLines() const { return lines_; }
  std::optional<QString> boundValue() const { return parameter_; }

  // Sorting and filtering, as a title click and a B_Localiza click do them.
  void sortByColumn(int column);
  void B_LocalizaClick();

  int Tag = 0;  // 1 in word-search mode
  QString ResultField;
  bool WordSearch = false;
  QString TableForm;

  ToolStrip strip;
  QToolBar* ToolBar2 = nullptr;
  QToolButton* B_OK = nullptr;
  QToolButton* B_Cancela = nullptr;
  QWidget* ToolButton2 = nullptr;
  QFrame* Panel2 = nullptr;
  QToolButton* B_Localiza = nullptr;
  QToolButton* B_Tabela = nullptr;
  QFrame* Panel1 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QLineEdit* Word_Search = nullptr;
  QRadioButton* RadioMaiuscula = nullptr;
  QRadioButton* RadioMinuscula = nullptr;
  QRadioButton* RadioIdentico = nullptr;
  QTableView* DBGrid1 = nullptr;
  ResultRows* cdsMain = nullptr;
  QAction* Pesquisar1 = nullptr;
  QAction* OK1 = nullptr;
  QAction* Cancela1 = nullptr;
  QAction* Localizar1 = nullptr;

  // The closing line of the caller's statement made a subquery; the subquery has a name, which
  // some servers require of a subquery in FROM.
  static constexpr const char* kSubqueryEnd = ") PESQUISA";
  static constexpr const char* kFilterMarker = "/*FILTRO*/";
  static constexpr const char* kOrderMarker = "/*ORDEM*/";

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void openRows();
  void hideRowIdColumns();
  int lastLineWith(const char* marker) const;

  QStringList lines_;
  std::optional<QString> parameter_;
  std::optional<QString> autoSearch_;
  bool unattended_ = false;
};

// The library's one search dialog, created on first use and reused by every search.
TF_PesquisaGlobal7& F_PesquisaGlobal7();
void FreePesquisaGlobal7();

// The current company's logo as an image, or none (no row, empty column, not an image, any
// error). The caller owns the image. Reads through `db`, by default the library's main connection.
std::unique_ptr<QImage> CompanyLogo(Database& db);
std::unique_ptr<QImage> CompanyLogo();

// CheckPeriod with the boxes to focus (either may be null) and warnings shown as dialogs.
bool CheckPeriod(QWidget* StartBox, QWidget* EndBox, double Start, double End);

}  // namespace cobranca::forms
