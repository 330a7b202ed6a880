/*
 * Shows one report page at a time inside a scroll area. Navigation goes through showPage, which
 * has the report generate up to the wanted page, clamps the index and repaints; zoom changes go
 * through relayout, which resizes the inner widget. That widget holds no page state: when
 * painting, it asks the viewer for the report, scale and current page. The status text is rebuilt
 * after navigation and generation, and signalled only when it differs.
 */
#include "forms/report_viewer.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>

namespace cobranca::forms {

namespace {
constexpr double kPixelsPerPoint = 96.0 / 72.0;  // 100 %: the paper's real size on a 96 dpi screen
}

// The page on its backdrop.
class ReportViewer::Page : public QWidget {
 public:
  explicit Page(ReportViewer* viewer) : QWidget(viewer), viewer_(viewer) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    Report* r = viewer_->report();
    // Without a report or a generated page, only the backdrop is drawn.
    if (!r || viewer_->pageCountNow() == 0) return;
    const QSizeF paper = r->pageLayout().fullRectPoints().size();
    // Same scale and dead space as relayout() uses, so the sheet fits the widget's size exactly.
    const double s = viewer_->scale();
    const int d = viewer_->deadSpace();
    const QRectF sheet(d, d, paper.width() * s, paper.height() * s);
    p.fillRect(sheet.translated(3, 3), palette().color(QPalette::Shadow));
    p.fillRect(sheet, palette().color(QPalette::Base));
    p.save();
    // Keeps anything the report draws beyond its paper off the shadow and backdrop.
    p.setClipRect(sheet);
    p.translate(sheet.topLeft());
    p.scale(s, s);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    r->paintPage(p, viewer_->AbsolutePageNo() - 1);
    p.restore();
  }

 private:
  ReportViewer* viewer_;
};

ReportViewer::ReportViewer(QWidget* parent) : QScrollArea(parent) {
  setObjectName("ppViewer1");
  pageWidget_ = new Page(this);
  setWidget(pageWidget_);
  // relayout() sets the widget's size; a resizable widget would be stretched to the viewport
  // instead.
  setWidgetResizable(false);
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QPalette p = palette();
  p.setColor(QPalette::Window, p.color(QPalette::Dark));
  setPalette(p);
  setBackgroundRole(QPalette::Dark);
  verticalScrollBar()->setSingleStep(16);
  horizontalScrollBar()->setSingleStep(16);
}

// The viewer keeps the bare pointer and never deletes it, so the report must outlive its use here;
// null detaches it. The first page is generated before relayout(), which gives a report without
// pages no sheet area. pageChanged is emitted even if the number stays the same.
void ReportViewer::setReport(Report* report) {
  report_ = report;
  page_ = 0;
  if (report_) report_->generateTo(0);
  relayout();
  updateStatus();
  emit pageChanged(AbsolutePageNo());
}

int ReportViewer::pageCountNow() const { return report_ ? report_->pageCount() : 0; }

void ReportViewer::showPage(int index) {
  if (!report_) return;
  if (index > 0) report_->generateTo(index);
  const int count = pageCountNow();
  if (count == 0) return;
  // With 5 pages, GotoPage(9) arrives as 8 and becomes 4; PriorPage on the first page arrives as
  // -1 and becomes 0, so pageChanged stays silent.
  index = std::clamp(index, 0, count - 1);
  const bool changed = index != page_;
  page_ = index;
  pageWidget_->update();
  updateStatus();
  if (changed) emit pageChanged(AbsolutePageNo());
}

void ReportViewer::FirstPage() { showPage(0); }
void ReportViewer::PriorPage() { showPage(page_ - 1); }
void ReportViewer::NextPage() { showPage(page_ + 1); }
void ReportViewer::LastPage() {
  // pageCount() covers only the pages generated so far, so the last one is known only after this.
  if (report_) report_->generateAll();
  showPage(pageCountNow() - 1);
}
void ReportViewer::GotoPage(int page) { showPage(page - 1); }

void ReportViewer::GenerateAll() {
  if (!report_) return;
  report_->generateAll();
  updateStatus();
}

void ReportViewer::setZoomSetting(ZoomSetting z) {
  zoomSetting_ = z;
  relayout();
}

void ReportViewer::setZoomPercentage(int percent) {
  // At least 1 %, so the scale never reaches zero or turns negative.
  percent_ = std::max(1, percent);
  zoomSetting_ = ZoomSetting::Percentage;
  relayout();
}

// At 100 percent this gives 96 / 72 = 1.33, making an A4 sheet of 595 x 842 points about 793 x
// 1123 pixels. The fitting modes divide the viewport, less the dead space on both sides, by the
// paper size; WholePage takes the smaller ratio so that both dimensions fit.
double ReportViewer::scale() const {
  if (!report_) return kPixelsPerPoint * percent_ / 100.0;
  const QSizeF paper = report_->pageLayout().fullRectPoints().size();
  // The scroll bar's width is set aside even while it is hidden, so the page still fits across
  // once the bar appears.
  const double width = std::max(1, viewport()->width() - 2 * deadSpace() - verticalScrollBar()->sizeHint().width());
  const double height = std::max(1, viewport()->height() - 2 * deadSpace());
  switch (zoomSetting_) {
    case ZoomSetting::PageWidth:
      return width / paper.width();
    case ZoomSetting::WholePage:
      return std::min(width / paper.width(), height / paper.height());
    case ZoomSetting::Percentage:
      break;
  }
  return kPixelsPerPoint * percent_ / 100.0;
}

void ReportViewer::relayout() {
  QSize size(2 * deadSpace(), 2 * deadSpace());
  if (report_ && pageCountNow() > 0) {
    const QSizeF paper = report_->pageLayout().fullRectPoints().size();
    const double s = scale();
    size += QSize(qRound(paper.width() * s), qRound(paper.height() * s));
  }
  pageWidget_->resize(size);
  pageWidget_->update();
}

void ReportViewer::resizeEvent(QResizeEvent* e) {
  QScrollArea::resizeEvent(e);
  // A percentage scale doesn't depend on the viewport, so only the fitting modes need a new
  // layout.
  if (zoomSetting_ != ZoomSetting::Percentage) relayout();
}

void ReportViewer::updateStatus() {
  QString s;
  const int count = pageCountNow();
  if (count > 0)
    s = report_->allGenerated() ? QString("Página %1 de %2").arg(AbsolutePageNo()).arg(count)
                                : QString("Página %1").arg(AbsolutePageNo());
  if (s != status_) {
    status_ = s;
    emit statusChanged(status_);
  }
}

void ReportViewer::Print() {
  if (!report_) return;
  // The dialog's upper page limit needs the full count.
  report_->generateAll();
  updateStatus();
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(report_->title());
  QPrintDialog dialog(&printer, this);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setMinMax(1, std::max(1, pageCountNow()));
  if (dialog.exec() == QDialog::Accepted) printReport(*report_, printer);
}

int ReportViewer::verticalPosition() const { return verticalScrollBar()->value(); }
void ReportViewer::setVerticalPosition(int v) { verticalScrollBar()->setValue(v); }
int ReportViewer::horizontalPosition() const { return horizontalScrollBar()->value(); }
void ReportViewer::setHorizontalPosition(int v) { horizontalScrollBar()->setValue(v); }
int ReportViewer::verticalIncrement() const { return verticalScrollBar()->singleStep(); }
int ReportViewer::horizontalIncrement() const { return horizontalScrollBar()->singleStep(); }
// The scroll bar's maximum already is the range less the visible height.
int ReportViewer::verticalBottom() const { return verticalScrollBar()->maximum(); }

}  // namespace cobranca::forms
