/*
 * Takes a report from page generation to a QPrinter, which may be a physical printer or a PDF
 * file. saveReportPdf sets up a PDF printer and passes it to printReport, which generates the
 * pages, settles the range and layout, and has paintPages draw the pages one by one.
 */
#include "forms/report.h"

#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace cobranca::forms {

QPageLayout Report::pageLayout() const {
  return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

namespace {

void paintPages(Report& report, QPrinter& printer, int first, int last) {
  QPainter painter;
  if (!painter.begin(&printer)) return;
  for (int page = first; page <= last; ++page) {
    // begin() already opened the first sheet, so a new one is started only between pages.
    if (page > first) printer.newPage();
    painter.save();
    // Painter units: points of the whole paper.
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF printable = printer.pageRect(QPrinter::DevicePixel);
    // Device pixels per point: at 600 dpi, 600 / 72 = 8.33.
    const double scale = printer.resolution() / 72.0;
    painter.translate(paper.left() - printable.left(), paper.top() - printable.top());
    painter.scale(scale, scale);
    report.paintPage(painter, page);
    painter.restore();
  }
  painter.end();
}

}  // namespace

void printReport(Report& report, QPrinter& printer) {
  report.generateAll();
  const int count = report.pageCount();
  if (count <= 0) return;
  int first = 0, last = count - 1;
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    // Turns the 1-based range into 0-based indexes: pages 3 to 5 of a 4-page report give first 2,
    // last 3.
    first = std::max(0, printer.fromPage() - 1);
    last = std::min(count - 1, std::max(first, printer.toPage() - 1));
  }
  printer.setFullPage(true);
  printer.setPageLayout(report.pageLayout());
  if (printer.docName().isEmpty()) printer.setDocName(report.title());
  paintPages(report, printer, first, last);
}

bool saveReportPdf(Report& report, const QString& path) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setDocName(report.title());
  printer.setFullPage(true);
  printReport(report, printer);
  return QFileInfo(path).exists() && QFileInfo(path).size() > 0;
}

}  // namespace cobranca::forms
