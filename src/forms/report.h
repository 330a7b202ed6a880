// A report as the preview, the printer and the PDF writer see it: pages painted with QPainter.
#pragma once

#include <QPageLayout>
#include <QString>

class QPainter;
class QPrinter;

namespace cobranca::forms {

class Report {
 public:
  virtual ~Report() = default;
  // Title of the document (print job and PDF).
  virtual QString title() const { return {}; }
  // Paper, orientation and margins; A4 portrait without margins unless the report says otherwise.
  virtual QPageLayout pageLayout() const;
  // Pages generated so far. A report may generate its pages on demand; generateAll() makes every
  // page available and allGenerated() then answers true.
  virtual int pageCount() const = 0;
  virtual void generateAll() {}
  virtual bool allGenerated() const { return true; }
  // Generates pages until `page` (0-based) exists, when the report generates on demand.
  virtual void generateTo(int page) { (void)page; }
  // Paints page `index` (0-based). The painter's unit is the point (1/72 in), its origin the top
  // left corner of the paper.
  virtual void paintPage(QPainter& painter, int index) const = 0;
};

// Prints every page of the report, or the range chosen on the printer (1-based, inclusive).
void printReport(Report& report, QPrinter& printer);
// Writes the report to a PDF file; false when the file cannot be written.
bool saveReportPdf(Report& report, const QString& path);

}  // namespace cobranca::forms
