// TCF_Global_Form7: base of the library's entry and report forms. A white tool strip at the top,
// a client area below it, and the rule that Enter moves on to the next field.
#pragma once

#include <QDialog>
#include <QStringList>

#include "forms/widgets.h"

class QAbstractItemView;

namespace cobranca::forms {

// Update-provider flags of a dataset field.
enum class ProviderFlag : unsigned { InUpdate = 1, InWhere = 2, InKey = 4, Hidden = 8 };
using ProviderFlags = unsigned;
inline constexpr ProviderFlags flags(std::initializer_list<ProviderFlag> l) {
  ProviderFlags f = 0;
  for (ProviderFlag x : l) f |= static_cast<unsigned>(x);
  return f;
}

// What SetFlagField and SetFlagKey change of a dataset's fields.
struct FlaggedField {
  QString name;
  ProviderFlags providerFlags = flags({ProviderFlag::InUpdate, ProviderFlag::InWhere});
  bool required = false;
};
struct FlaggedDataSet {
  QList<FlaggedField> fields;
  FlaggedField* field(const QString& name);
};

class TCF_Global_Form7 : public QDialog {
  Q_OBJECT

 public:
  explicit TCF_Global_Form7(QWidget* parent = nullptr);
  ~TCF_Global_Form7() override;

  // Each named field gets exactly `Flags` and loses its "required" mark.
  static void SetFlagField(FlaggedDataSet& DataSet, const QStringList& Field, ProviderFlags Flags);
  // Key fields get {in update, in where, in key}; every other field loses "in where".
  static void SetFlagKey(FlaggedDataSet& DataSet, const QStringList& Keys);

  ToolStrip strip;
  QToolBar* ToolBar1 = nullptr;
  QWidget* Template_Separator1 = nullptr;
  QFrame* Panel_Separator_1 = nullptr;
  // Where a derived form puts its own controls, below the tool strip.
  QWidget* clientArea() const { return client_; }

 protected:
  // The form's fixed size (the border is single and fixed).
  void setDesignSize(int width, int height);
  // The form sees every key before the focused control (key preview).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* client_ = nullptr;
};

}  // namespace cobranca::forms
