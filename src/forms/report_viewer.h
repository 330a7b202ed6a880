// The report viewer of the preview window: shows one page of a report at a time, scrolled and
// zoomed, on a backdrop with dead space around the page.
#pragma once

#include <QScrollArea>

#include "forms/report.h"

namespace cobranca::forms {

class ReportViewer : public QScrollArea {
  Q_OBJECT

 public:
  enum class ZoomSetting { PageWidth, WholePage, Percentage };

  explicit ReportViewer(QWidget* parent = nullptr);

  void setReport(Report* report);
  Report* report() const { return report_; }

  void FirstPage();
  void PriorPage();
  void NextPage();
  void LastPage();
  // Goes to page `page` (1-based), kept within the pages there are.
  void GotoPage(int page);
  // Current page, 1-based (0 without a report or pages).
  int AbsolutePageNo() const { return page_ + (pageCountNow() > 0 ? 1 : 0); }
  int pageCountNow() const;

  void setZoomSetting(ZoomSetting z);
  ZoomSetting zoomSetting() const { return zoomSetting_; }
  void setZoomPercentage(int percent);  // also sets the Percentage setting
  int zoomPercentage() const { return percent_; }
  // Pixels per point at the present zoom.
  double scale() const;

  // Makes the report generate every page.
  void GenerateAll();
  // The system print dialog with its page-range option, then the chosen pages.
  void Print();

  QString Status() const { return status_; }
  int deadSpace() const { return 30; }

  // Scrolling as the page box's keys use it: position, increment, and the bottom position.
  int verticalPosition() const;
  void setVerticalPosition(int v);
  int horizontalPosition() const;
  void setHorizontalPosition(int v);
  int verticalIncrement() const;
  int horizontalIncrement() const;
  int verticalBottom() const;

 signals:
  void pageChanged(int absolutePage);
  void statusChanged(const QString& status);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void relayout();
  void updateStatus();
  void showPage(int index);

  class Page;
  Report* report_ = nullptr;
  Page* pageWidget_ = nullptr;
  int page_ = 0;
  ZoomSetting zoomSetting_ = ZoomSetting::PageWidth;
  int percent_ = 100;
  QString status_;
};

}  // namespace cobranca::forms
