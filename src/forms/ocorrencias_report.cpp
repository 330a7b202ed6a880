/*
 * Lays out and paints the occurrence report. The constructor wraps each history text and then
 * paginates, since the height of a row follows from its number of wrapped lines; painting later
 * only reads the stored bands, rows and header values. Wrapping and line height are measured on
 * one fixed surface, so the page breaks do not depend on the device that is painted on. paintPage
 * sets the millimetre scale that the band painters and their fonts rely on.
 */
#include "forms/ocorrencias_report.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

namespace cobranca::forms {
namespace {

// Letter paper with 6.35 mm margins; every position below is in millimetres from the top left
// corner of the printable area, as the layout gives them.
constexpr double kMargin = 6.35;
constexpr double kWidth = 215.9 - 2 * kMargin;   // 203.2
constexpr double kHeight = 279.4 - 2 * kMargin;  // 266.7
constexpr double kHeaderHeight = 43.9;
constexpr double kGroupHeight = 4.5;
constexpr double kFooterHeight = 4.2;
constexpr double kBodyTop = kHeaderHeight;
// 266.7 - 4.2 = 262.5, which leaves 262.5 - 43.9 = 218.6 mm for bands on each page.
constexpr double kBodyBottom = kHeight - kFooterHeight;
// Detail line: one line of 7-point text; the history region stretches it.
constexpr double kDetailHeight = 3.6;
// Blank strip above and below the history lines, so it counts twice in the height of a row.
constexpr double kDetailPad = 0.4;
// History region of the detail band.
constexpr double kHistoricoLeft = 142.5;
constexpr double kHistoricoWidth = 60.0;

constexpr double kPointMm = 25.4 / 72.0;

// The history text is wrapped once, on a 720-dpi measuring surface (ten device pixels per point).
constexpr double kMeasureScale = 10.0;

const QImage& measuring_surface() {
  static const QImage surface = [] {
    QImage image(1, 1, QImage::Format_ARGB32);
    // 720 / 0.0254 + 0.5 = 28346.96, cut to 28346 dots per metre.
    const int dots_per_metre = static_cast<int>(72.0 * kMeasureScale / 0.0254 + 0.5);
    image.setDotsPerMeterX(dots_per_metre);
    image.setDotsPerMeterY(dots_per_metre);
    return image;
  }();
  return surface;
}

// Hinting is off so that text widths scale evenly with size. With hinted widths, a line broken on
// the measuring surface could come out wider than its column when painted.
QFont arial(double points, bool bold = false, bool italic = false) {
  QFont f(QStringLiteral("Arial"));
  f.setStyleHint(QFont::SansSerif);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setPointSizeF(points);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

// A font of `points` for a painter whose unit is the millimetre.
QFont arial_mm(const QPainter& p, double points, bool bold = false, bool italic = false) {
  // Qt turns a point size into dpi / 72 units per point, so the size is shrunk to make those units
  // millimetres. For 7 points at 96 dpi: 7 * 25.4 / 96 = 1.852, which Qt draws as 1.852 * 96 / 72
  // = 2.47 units, and 7 points are 2.47 mm.
  const double dpi = p.device() ? p.device()->logicalDpiY() : 72.0;
  return arial(points * 25.4 / dpi, bold, italic);
}

// Line height of a font of `points`, in millimetres.
double line_height_mm(double points) {
  const QFontMetricsF m(arial(points), &measuring_surface());
  // Measured in tenths of a point, then taken to points and to millimetres.
  return m.lineSpacing() / kMeasureScale * kPointMm;
}

// Breaks a text into the lines that fit the width. Blank lines inside the text are kept, those at
// its end are dropped, and an empty text gives an empty list.
QStringList wrap(const QString& text, double points, double width_mm) {
  QStringList lines;
  const QFont font = arial(points);
  // Millimetres to measuring units: 60 mm is 170.08 points, or 1700.8 units.
  const double width = width_mm / kPointMm * kMeasureScale;
  QString plain = text;
  plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (const QString& paragraph : plain.split(QLatin1Char('\n'))) {
    if (paragraph.isEmpty()) {
      lines << QString();
      continue;
    }
    QTextLayout layout(paragraph, font, const_cast<QImage*>(&measuring_surface()));
    QTextOption option;
    // A word wider than the column is broken inside instead of running over the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // The width must be set before textStart and textLength are read, because it decides how
      // much text the line takes.
      line.setLineWidth(width);
      lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
  }
  while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

// Draws one line, centred vertically in its box. Text that is too long is cut at the box unless
// clip is false, which suits labels whose box is only an anchor.
void text(QPainter& p, double left, double top, double width, double height, const QString& s,
          Qt::Alignment align = Qt::AlignLeft, bool clip = true) {
  int flags = static_cast<int>(align | Qt::AlignVCenter) | Qt::TextSingleLine;
  if (!clip) flags |= Qt::TextDontClip;
  p.drawText(QRectF(left, top, width, height), flags, s);
}

void hline(QPainter& p, double left, double top, double width) {
  p.drawLine(QPointF(left, top), QPointF(left + width, top));
}

// A black report check box with its label after it.
void check_box(QPainter& p, double left, double top, bool checked, const QString& label) {
  const double side = 2.4;
  const QRectF box(left, top + 0.3, side, side);
  // The pen and brush are put back before the label is drawn; the font is the one the caller has
  // set.
  p.save();
  p.setPen(QPen(Qt::black, 0.2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(box);
  if (checked) {
    QPainterPath tick;
    tick.moveTo(box.left() + 0.45, box.top() + 1.25);
    tick.lineTo(box.left() + 1.0, box.bottom() - 0.45);
    tick.lineTo(box.right() - 0.4, box.top() + 0.45);
    p.setPen(QPen(Qt::black, 0.35, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
  }
  p.restore();
  text(p, left + side + 0.8, top, 120, 3.0, label, Qt::AlignLeft, false);
}

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// historicos_[i] belongs to linhas_[i], and paginate needs both complete. The 7 points used here
// must stay equal to the size paintDetail draws with. The header values take no part in the
// layout, so setCabecalho can replace them without paginating again.
RelatorioOcorrencias::RelatorioOcorrencias(std::vector<ocorrencias::Linha> linhas,
                                           CabecalhoOcorrencias cabecalho)
    : linhas_(std::move(linhas)), cabecalho_(std::move(cabecalho)) {
  historicos_.reserve(linhas_.size());
  for (const auto& l : linhas_) historicos_.push_back(wrap(q(l.historico), 7, kHistoricoWidth));
  paginate();
}

QString RelatorioOcorrencias::title() const { return q(std::string(ocorrencias::kTitulo)); }

QPageLayout RelatorioOcorrencias::pageLayout() const {
  return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                     QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Millimeter);
}

// Bands go down the body of the page; a detail that does not fit opens a new page (it is kept
// together), and a group header goes with its first detail. A group that continues on a new
// page repeats its header there.
void RelatorioOcorrencias::paginate() {
  pages_.clear();
  const double line = line_height_mm(7);
  Page page;
  double y = kBodyTop;
  const auto new_page = [&] {
    pages_.push_back(std::move(page));
    page = Page();
    y = kBodyTop;
  };
  for (int i = 0; i < static_cast<int>(linhas_.size()); ++i) {
    // Taking a line as 3 mm, three history lines need 0.8 + 9 = 9.8 mm, while a row without
    // history gets the minimum of 3.6 mm.
    const double detail =
        std::max(kDetailHeight, 2 * kDetailPad + static_cast<double>(historicos_[i].size()) * line);
    // Only neighbouring rows are compared, so rows of one customer must arrive together; a name
    // that returns after another one opens a second group.
    const bool starts_group = i == 0 || linhas_[i].razao_social != linhas_[i - 1].razao_social;
    double needed = detail + (starts_group ? kGroupHeight : 0);
    // At y = 257 a 3.6 mm row still fits, ending at 260.6, but one that starts a group needs 8.1
    // mm and moves on: its header goes to 43.9 and the row to 48.4 on the next page. The test for
    // an empty page keeps an oversized first row from leaving a blank page before it.
    if (y + needed > kBodyBottom && !page.empty()) {
      new_page();
      needed = detail + kGroupHeight;
    }
    if (starts_group || page.empty()) {
      page.push_back(Band{true, i, y, kGroupHeight});
      y += kGroupHeight;
    }
    page.push_back(Band{false, i, y, detail});
    y += detail;
  }
  // Without rows there is still one page, carrying just the page header and footer.
  if (!page.empty() || pages_.empty()) pages_.push_back(std::move(page));
}

// The painter must arrive with points as its unit and its origin at the corner of the paper; it is
// handed back in that state. The index counts from 0, and one out of range paints nothing.
void RelatorioOcorrencias::paintPage(QPainter& p, int index) const {
  if (index < 0 || index >= pageCount()) return;
  p.save();
  // From points of the paper to millimetres of the printable area.
  p.scale(1 / kPointMm, 1 / kPointMm);
  // Follows the scaling, so the margin is given in millimetres.
  p.translate(kMargin, kMargin);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(QPen(Qt::black, 0.2));
  paintHeader(p);
  for (const Band& b : pages_[static_cast<std::size_t>(index)]) {
    if (b.group) paintGroup(p, linhas_[static_cast<std::size_t>(b.row)], b.top);
    else paintDetail(p, b.row, b.top);
  }
  paintFooter(p, index + 1);
  p.restore();
}

void RelatorioOcorrencias::paintHeader(QPainter& p) const {
  const auto& c = cabecalho_;
  // The logo is stretched to fill this box whatever its own proportions; without one the area
  // stays blank.
  if (!c.logo.isNull()) p.drawImage(QRectF(2.6, 0, 51.9, 20.4), c.logo);
  hline(p, 2.6, 20.6, 200.9);

  p.setFont(arial_mm(p, 14, true));
  text(p, 124.1, 11.0, 79.4, 8.0, title(), Qt::AlignRight, false);

  // Filter values, one line each from 22.3.
  p.setFont(arial_mm(p, 7, false, true));
  const double rows[] = {22.3, 25.8, 29.3, 32.8};
  const char* labels[] = {"Cliente:", "Período:", "Tipo Ocorrência:", "Motivo Ocorrência:"};
  for (int i = 0; i < 4; ++i) text(p, 0, rows[i], 26.2, 3.0, QString::fromUtf8(labels[i]), Qt::AlignRight, false);
  text(p, 26.9, rows[0], 150, 3.0, c.razao_social);
  text(p, 26.9, rows[1], 150, 3.0, c.periodo);
  check_box(p, 27.0, rows[2], c.serasa, QStringLiteral("Serasa"));
  check_box(p, 43.6, rows[2], c.sci, QStringLiteral("SCI"));
  check_box(p, 55.9, rows[2], c.spc, QStringLiteral("SPC"));
  check_box(p, 69.4, rows[2], c.sefaz, QStringLiteral("Sefaz"));
  check_box(p, 84.4, rows[2], c.scpc_boa_vista, QStringLiteral("SCPC Boa Vista"));
  text(p, 26.9, rows[3], 150, 3.0, c.motivo);
  check_box(p, 27.0, 36.3, c.somente_ocorrencia,
            QString::fromUtf8("Listar somente as Ocorrências que geraram Bloqueio"));

  // The report's code in its grey box.
  p.save();
  // Without a pen the text and rules that follow would not be drawn, so this stays between save
  // and restore.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(201, 201, 201));
  p.drawRect(QRectF(188.4, 35.5, 14.6, 5.0));
  p.restore();
  p.setFont(arial_mm(p, 10, true));
  p.drawText(QRectF(188.4, 35.5, 14.6, 5.0), Qt::AlignCenter, q(std::string(ocorrencias::kCodigoRelatorio)));

  hline(p, 0.1, 40.7, 203.1);
  p.setFont(arial_mm(p, 7, true));
  // paintDetail repeats these left edges and most of the widths, so a column moved here must be
  // moved there too.
  text(p, 1.5, 41.0, 22.7, 2.7, QStringLiteral("Data"), Qt::AlignRight);
  text(p, 24.6, 41.0, 29.3, 2.7, QString::fromUtf8("Usuário"));
  text(p, 55.1, 41.0, 29.4, 2.7, QString::fromUtf8("Tipo Ocorrência"));
  text(p, 85.7, 41.0, 43.8, 2.7, QString::fromUtf8("Motivo Ocorrência"));
  text(p, 130.2, 41.0, 12.0, 2.7, QStringLiteral("Bloqueio"));
  text(p, 143.1, 41.0, 60.0, 2.7, QString::fromUtf8("Histórico"));
  hline(p, 0.1, 43.7, 203.1);
}

// The customer's values come from the row given, which is the first row of the group on this page.
void RelatorioOcorrencias::paintGroup(QPainter& p, const ocorrencias::Linha& l, double top) const {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(227, 227, 227));
  p.drawRect(QRectF(0, top, 203.4, kGroupHeight));
  p.restore();
  p.setFont(arial_mm(p, 9, true));
  text(p, 1.4, top, 11.2, kGroupHeight, QStringLiteral("Cliente:"), Qt::AlignRight);
  text(p, 13.1, top, 18.9, kGroupHeight, QString::number(l.codigo_cliente));
  text(p, 32.3, top, 32.1, kGroupHeight, q(l.cgc), Qt::AlignRight);
  text(p, 70.8, top, 92.7, kGroupHeight, q(l.razao_social));
  text(p, 164.8, top, 18.7, kGroupHeight, QStringLiteral("Rating Atual:"), Qt::AlignRight);
  text(p, 184.0, top, 19.2, kGroupHeight, q(l.rating_atual));
}

void RelatorioOcorrencias::paintDetail(QPainter& p, int row, double top) const {
  const auto& l = linhas_[static_cast<std::size_t>(row)];
  p.setFont(arial_mm(p, 7));
  // The same measure that paginate used, so the lines fill exactly the height reserved for the
  // row.
  const double line = line_height_mm(7);
  const double y = top + kDetailPad;
  // A row without a creation date leaves the column blank.
  const QString data = l.data_criacao ? q(l.data_criacao->format("dd/mm/yyyy hh:nn:ss")) : QString();
  text(p, 1.5, y, 22.7, line, data, Qt::AlignRight);
  text(p, 24.6, y, 29.3, line, q(l.usuario));
  text(p, 55.1, y, 29.4, line, q(l.descricao_ocorrencia));
  text(p, 85.7, y, 43.8, line, q(l.descricao_motivo_ocorrencia));
  text(p, 130.2, y, 9.6, line, q(l.bloqueio));
  const QStringList& historico = historicos_[static_cast<std::size_t>(row)];
  // Only the history takes several lines; the other columns are cut at their width. These lines
  // were already fitted to the column, so they are drawn unclipped and small differences in glyph
  // width cut nothing off.
  for (int i = 0; i < historico.size(); ++i)
    text(p, kHistoricoLeft, y + i * line, kHistoricoWidth, line, historico[i], Qt::AlignLeft, false);
}

void RelatorioOcorrencias::paintFooter(QPainter& p, int page) const {
  // 262.5 mm, the same edge as kBodyBottom, where paginate stops placing bands.
  const double top = kHeight - kFooterHeight;
  hline(p, 0.1, top, 203.1);
  p.setFont(arial_mm(p, 8));
  const double y = top + 0.4, h = kFooterHeight - 0.4;
  text(p, 1.5, y, 50, h, QStringLiteral("QUELMORA Software"));
  text(p, 60.3, y, 55, h, cabecalho_.usuario);
  text(p, 116.7, y, 12.5, h, QString::fromUtf8("Emissão:"), Qt::AlignLeft, false);
  text(p, 129.4, y, 40, h, cabecalho_.emissao);
  text(p, 190.3, y, 9.8, h, QString::fromUtf8("Página:"), Qt::AlignLeft, false);
  text(p, 200.1, y, 10, h, QString::number(page), Qt::AlignLeft, false);
}

}  // namespace cobranca::forms
