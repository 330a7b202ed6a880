// TCF_Preview7: the report preview window. Page navigation, a go-to-page box, zoom, printing,
// saving to PDF and a status line around the report viewer.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

#include "forms/report_viewer.h"

class QMenu;

namespace cobranca::forms {

class TCF_Preview7 : public QDialog {
  Q_OBJECT

 public:
  explicit TCF_Preview7(QWidget* parent = nullptr);
  ~TCF_Preview7() override;

  // Attaches the report to the viewer and shows the window modally; returns when it closes.
  void Execute(Report* report);

  // The report has generated all its pages during this showing.
  bool Executed = false;

  QToolBar* ToolBar1 = nullptr;
  QToolButton* B_Sair = nullptr;
  QToolButton* B_Imprime = nullptr;
  QToolButton* B_SalvaPDF = nullptr;
  QWidget* ToolButton7 = nullptr;
  QFrame* Panel2 = nullptr;
  QLabel* Label2 = nullptr;
  QToolButton* SpeedButton3 = nullptr;
  QToolButton* SpeedButton4 = nullptr;
  QLineEdit* NumEdit1 = nullptr;
  QToolButton* SpeedButton5 = nullptr;
  QToolButton* SpeedButton6 = nullptr;
  QFrame* Panel3 = nullptr;
  QLabel* Label3 = nullptr;
  QComboBox* AdrockComboBox1 = nullptr;
  ReportViewer* ppViewer1 = nullptr;
  QFrame* Panel1 = nullptr;
  QLabel* L_Status = nullptr;
  QAction* Imprime1 = nullptr;
  QAction* Irparapgina1 = nullptr;
  QAction* Zoom1 = nullptr;
  QAction* SalvaPDF1 = nullptr;
  QAction* Sair1 = nullptr;

  // The page number typed in NumEdit1 (thousands separators allowed); 0 when none.
  int typedPage() const;
  // Applies the zoom item's text.
  void applyZoom(const QString& item);
  // Asks for a file name and writes the report to it as PDF.
  void saveAsPdf();

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showPageNumber(int page);
  bool pageBoxKey(int key, Qt::KeyboardModifiers modifiers);
};

// The application-wide preview window while one is shown (the report forms share it).
extern TCF_Preview7* F_Preview7;

}  // namespace cobranca::forms
