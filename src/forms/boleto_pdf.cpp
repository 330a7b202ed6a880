#include "forms/boleto_pdf.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include <unistd.h>

#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>

#include "common/errors.h"
#include "forms/itf.h"
#include "forms/qr.h"

namespace cobranca::forms {

namespace {

using G = BoletoGeometry;

// ---- Units -------------------------------------------------------------------------------------

// Millimetres to dots of the 1200 dpi grid the page is drawn on.
double dots(double mm) { return mm * G::kDpi / 25.4; }
// The same, rounded up to a whole multiple of `step` dots: at 1200 dpi a multiple of 4 dots is a
// whole pixel at 300 and 600 dpi too.
double snapped_up(double mm, int step) { return std::ceil(dots(mm) / step) * step; }
// Points (the type's unit) to dots.
double pt(double points) { return points * G::kDpi / 72.0; }

// ---- What a boleto prints ----------------------------------------------------------------------

// "1234.5" style cents as printed: "1.234,50".
QString money(std::int64_t cents) {
  std::string whole = std::to_string(cents / 100);
  std::string grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += '.';
    grouped += whole[i];
  }
  const int frac = static_cast<int>(cents % 100);
  grouped += ',';
  grouped += static_cast<char>('0' + frac / 10);
  grouped += static_cast<char>('0' + frac % 10);
  return QString::fromStdString(grouped);
}

QString text(const std::optional<std::string>& value) {
  return value ? QString::fromStdString(*value).trimmed() : QString();
}

// A date column (YYYY-MM-DD) as DD/MM/YYYY; any other text as written.
QString date_text(const std::optional<std::string>& value) {
  if (!value) return {};
  if (auto d = DateTime::parse_iso(*value)) return QString::fromStdString(d->format("dd/mm/yyyy"));
  return text(value);
}

bool all_digits(const QString& s) {
  for (QChar c : s)
    if (!c.isDigit()) return false;
  return !s.isEmpty();
}

// CPF (11 digits) and CNPJ (14 digits), named, with their punctuation when given as digits
// alone; any other text as written.
QString document(const std::optional<std::string>& value) {
  const QString d = text(value);
  qsizetype digits = 0;
  for (QChar c : d) digits += c.isDigit();
  if (digits != 11 && digits != 14) return d;
  const QString name = digits == 11 ? QStringLiteral("CPF ") : QStringLiteral("CNPJ ");
  if (!all_digits(d)) return name + d;
  if (digits == 11) return name + d.mid(0, 3) + "." + d.mid(3, 3) + "." + d.mid(6, 3) + "-" + d.mid(9, 2);
  return name + d.mid(0, 2) + "." + d.mid(2, 3) + "." + d.mid(5, 3) + "/" + d.mid(8, 4) + "-" + d.mid(12, 2);
}

QString cep(const std::optional<std::string>& value) {
  QString c = text(value);
  if (all_digits(c) && c.size() == 8) c = c.left(5) + "-" + c.mid(5);
  return c.isEmpty() ? c : "CEP " + c;
}

// Joins the non-empty parts.
QString joined(std::initializer_list<QString> parts, const QString& separator) {
  QString out;
  for (const auto& p : parts) {
    if (p.isEmpty()) continue;
    if (!out.isEmpty()) out += separator;
    out += p;
  }
  return out;
}

// One boleto's texts, formatted as printed.
struct Printed {
  QString banco_nome, banco_codigo_dv, linha, codigo_barras, local_pagamento, vencimento;
  QString beneficiario, beneficiario_endereco, agencia_codigo;
  QString data_documento, numero_documento, especie_documento, aceite, data_processamento, nosso_numero;
  QString carteira, especie, valor_documento;
  QString instrucoes;
  QString pagador, pagador_endereco, pagador_cidade, sacador;
  std::string pix;

  Printed(const boleto::Title& t, const boleto::Boleto& b) {
    banco_nome = QString::fromStdString(b.banco_nome);
    banco_codigo_dv = QString::fromStdString(b.banco_codigo_dv);
    linha = QString::fromStdString(b.linha_digitavel);
    codigo_barras = QString::fromStdString(b.codigo_barras);
    local_pagamento = QString::fromStdString(b.local_pagamento);
    vencimento = b.vencimento ? QString::fromStdString(b.vencimento->format("dd/mm/yyyy"))
                              : QStringLiteral("Contra Apresentação");
    beneficiario = joined({text(t.nome_beneficiario), document(t.documento_beneficiario)}, " - ");
    beneficiario_endereco = text(t.endereco_beneficiario);
    agencia_codigo = QString::fromStdString(b.agencia_codigo_beneficiario);
    data_documento = date_text(t.data_documento);
    numero_documento = text(t.numero_documento);
    especie_documento = text(t.especie_documento);
    aceite = text(t.aceite);
    data_processamento = date_text(t.data_processamento);
    nosso_numero = QString::fromStdString(b.nosso_numero_formatado);
    carteira = QString::fromStdString(b.carteira);
    especie = QString::fromStdString(b.especie);
    valor_documento = b.valor_centavos ? money(b.valor_centavos) : QString();
    instrucoes = text(t.instrucoes);
    pagador = joined({text(t.nome_pagador), document(t.documento_pagador)}, " - ");
    pagador_endereco = text(t.endereco_pagador);
    const QString cidade_uf = joined({text(t.cidade_pagador), text(t.uf_pagador)}, "/");
    pagador_cidade = joined({text(t.bairro_pagador), cidade_uf, cep(t.cep_pagador)}, " - ");
    sacador = joined({text(t.nome_sacador_avalista), document(t.documento_sacador_avalista)}, " - ");
    pix = b.pix_copia_e_cola;
  }
};

// ---- Drawing -----------------------------------------------------------------------------------

enum class Align { left, centre, right };

// The type: Liberation Sans (Arial's metrics), regular and bold, as raw fonts at fixed sizes, so
// that texts are laid out without shaping: a glyph per character, placed at its advance.
class Type {
 public:
  Type() {
    QFont regular(QStringLiteral("Liberation Sans"));
    regular.setStyleHint(QFont::SansSerif);
    QFont bold = regular;
    bold.setBold(true);
    regular_ = QRawFont::fromFont(regular);
    bold_ = QRawFont::fromFont(bold);
    if (!regular_.isValid() || !bold_.isValid()) throw IoError("no font to draw the boletos with (Liberation Sans)");
  }
  // The font at `points` (cached per size: a page uses a handful).
  const QRawFont& at(double points, bool bold) {
    for (auto& s : sizes_)
      if (s.points == points && s.bold == bold) return s.font;
    QRawFont f = bold ? bold_ : regular_;
    f.setPixelSize(pt(points));
    sizes_.push_back({points, bold, f});
    return sizes_.back().font;
  }

 private:
  struct Sized {
    double points;
    bool bold;
    QRawFont font;
  };
  QRawFont regular_, bold_;
  std::vector<Sized> sizes_;
};

struct Font {
  double points;
  bool bold = false;
};
constexpr Font kLabel{5.5};                // the caption of a cell
constexpr Font kInstrucoes{7};
constexpr Font kPixText{5.5};
constexpr Font kPixCaption{7, true};
constexpr Font kBankName{10, true};
constexpr Font kBankCode{20, true};        // characters 5 mm high
constexpr Font kLine{14, true};            // characters 3.5 mm high
constexpr Font kAuthentication{6};         // under 2 mm
constexpr Font kCut{5.5};

// The page's content gathered while it is laid out and handed to the painter once per page:
// every black shape as a rectangle of one filled list, the glyphs of each font in one run.
class Canvas {
 public:
  explicit Canvas(Type& type) : type_(type) {}

  // A filled rectangle, in dots; its edges on whole dots.
  void box(double x, double y, double w, double h) {
    const double x1 = std::round(x), y1 = std::round(y);
    ink_.emplace_back(x1, y1, std::max(1.0, std::round(x + w) - x1), std::max(1.0, std::round(y + h) - y1));
  }
  // Rules of the grid, `weight` mm thick, centred on the line given in dots.
  void hline(double x1, double x2, double y, double weight = kRule) {
    const double w = dots(weight);
    box(x1 - w / 2, y - w / 2, x2 - x1 + w, w);
  }
  void vline(double x, double y1, double y2, double weight = kRule) {
    const double w = dots(weight);
    box(x - w / 2, y1, w, y2 - y1);
  }
  // A dotted cut line: dashes of 1 mm every 2 mm.
  void dotted_h(double x1, double x2, double y) {
    for (double x = x1; x + dots(1) <= x2; x += dots(2)) box(x, y - dots(0.1), dots(1), dots(0.2));
  }
  void dotted_v(double x, double y1, double y2) {
    for (double y = y1; y + dots(1) <= y2; y += dots(2)) box(x - dots(0.1), y, dots(0.2), dots(1));
  }

  // The advance of a text in dots.
  double width(Font font, const QString& s) {
    const QRawFont& f = type_.at(font.points, font.bold);
    double w = 0;
    for (const QPointF& a : f.advancesForGlyphIndexes(f.glyphIndexesForString(s))) w += a.x();
    return w;
  }

  // A text on the baseline `y`, aligned on `x`; what does not fit `max_width` is cut off.
  // `tracking` narrows (negative) or widens the space between characters, in dots.
  void text(Font font, double x, double y, const QString& s, Align align = Align::left,
            double max_width = 1e9, double tracking = 0) {
    if (s.isEmpty()) return;
    const QRawFont& f = type_.at(font.points, font.bold);
    const QList<quint32> glyphs = f.glyphIndexesForString(s);
    const QList<QPointF> advances = f.advancesForGlyphIndexes(glyphs);
    qsizetype n = 0;
    double w = 0;
    for (; n < glyphs.size(); ++n) {
      const double next = w + advances[n].x() + (n ? tracking : 0);
      if (next > max_width) break;
      w = next;
    }
    double start = x;
    if (align == Align::centre) start = x - w / 2;
    if (align == Align::right) start = x - w;
    // Each glyph on the whole dot nearest its place (a 50th of a millimetre): the PDF then
    // carries short whole numbers.
    Run& run = run_for(font);
    double pen = start;
    const double baseline = std::round(y);
    for (qsizetype i = 0; i < n; ++i) {
      run.glyphs.append(glyphs[i]);
      run.positions.append(QPointF(std::round(pen), baseline));
      pen += advances[i].x() + tracking;
    }
  }

  // A text in the largest size up to `font`'s (by half points, down to 5) that fits `max_width`.
  void text_fit(Font font, double x, double y, const QString& s, Align align, double max_width) {
    while (font.points > 5 && width(font, s) > max_width) font.points -= 0.5;
    text(font, x, y, s, align, max_width);
  }

  // A text broken into lines of at most `max_width` dots: at blanks where it can, anywhere
  // within a word longer than a line. Line ends in the text are kept. At most `max_lines`.
  QStringList wrap(Font font, const QString& s, double max_width, int max_lines) {
    QStringList lines;
    for (const QString& paragraph : s.split('\n')) {
      QString line;
      for (const QString& word : paragraph.split(' ', Qt::SkipEmptyParts)) {
        QString candidate = line.isEmpty() ? word : line + ' ' + word;
        if (width(font, candidate) <= max_width) {
          line = candidate;
          continue;
        }
        if (!line.isEmpty()) lines << line;
        line = word;
        // A word longer than the line is cut where it stops fitting.
        while (width(font, line) > max_width && line.size() > 1) {
          qsizetype fit = line.size() - 1;
          while (fit > 1 && width(font, line.left(fit)) > max_width) --fit;
          lines << line.left(fit);
          line = line.mid(fit);
        }
      }
      lines << line;
      if (lines.size() >= max_lines) break;
    }
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    if (lines.size() > max_lines) lines.resize(max_lines);
    return lines;
  }

  // Hands the page's content to the painter and starts the next page empty.
  void paint(QPainter& painter) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRects(ink_.data(), static_cast<int>(ink_.size()));
    ink_.clear();
    for (auto& run : runs_) {
      if (run.glyphs.isEmpty()) continue;
      QGlyphRun glyph_run;
      glyph_run.setRawFont(type_.at(run.font.points, run.font.bold));
      glyph_run.setGlyphIndexes(run.glyphs);
      glyph_run.setPositions(run.positions);
      painter.setPen(Qt::black);
      painter.drawGlyphRun(QPointF(0, 0), glyph_run);
      run.glyphs.clear();
      run.positions.clear();
    }
  }

  static constexpr double kRule = 0.2;  // mm

 private:
  struct Run {
    Font font;
    QList<quint32> glyphs;
    QList<QPointF> positions;
  };
  Run& run_for(Font font) {
    for (auto& r : runs_)
      if (r.font.points == font.points && r.font.bold == font.bold) return r;
    runs_.push_back({font, {}, {}});
    return runs_.back();
  }

  Type& type_;
  std::vector<QRectF> ink_;
  std::vector<Run> runs_;
};

// ---- The ficha de compensação and the recibo do pagador ---------------------------------------

// Row heights of the grid, in millimetres, and its widths. The ficha adds the barcode row.
struct Shape {
  double width;    // the whole grid
  double right;    // the right-hand column (vencimento, agência/código, nosso número, valores)
  double bank;     // the header's bank name
  double code;     // the header's bank code-DV box
  double header, local, beneficiario, documento, carteira, instrucoes, pagador, sacador, barcode;
  double value_points;  // the cells' content
  double grid_height() const {
    return header + local + beneficiario + documento + carteira + instrucoes + pagador + sacador;
  }
  double height() const { return grid_height() + barcode; }
};
// One boleto per page: 194 x 107 mm.
constexpr Shape kPageShape{194, 45, 32, 20, 10, 8, 9, 7, 7, 27, 12, 5, 22, 7.5};
// A carnê slip: 172 x 95 mm.
constexpr Shape kCarneShape{172, 42, 17, 19, 8.5, 6.5, 8, 6, 6, 24, 10.5, 4.5, 21, 6.5};

// The cells of the rows between the header and the instructions, left to right: the left-hand
// area's cells as fractions of its width, then the right-hand column's cell.
struct Cell {
  double from, to;  // fractions of the left-hand area; the right-hand column when from < 0
  const char* label;
  QString Printed::*value;
  Align align = Align::left;
  bool bold = false;
};
constexpr double R = -1;  // the right-hand column

const Cell kLocalRow[] = {
    {0, 1, "Local de pagamento", &Printed::local_pagamento},
    {R, R, "Vencimento", &Printed::vencimento, Align::right, true},
};
const Cell kBeneficiarioRow[] = {
    {0, 1, "Beneficiário", &Printed::beneficiario},
    {R, R, "Agência / Código do beneficiário", &Printed::agencia_codigo, Align::right},
};
const Cell kDocumentoRow[] = {
    {0.00, 0.19, "Data do documento", &Printed::data_documento},
    {0.19, 0.47, "Nº do documento", &Printed::numero_documento},
    {0.47, 0.61, "Espécie doc.", &Printed::especie_documento, Align::centre},
    {0.61, 0.72, "Aceite", &Printed::aceite, Align::centre},
    {0.72, 1.00, "Data do processamento", &Printed::data_processamento},
    {R, R, "Nosso número", &Printed::nosso_numero, Align::right},
};
const Cell kCarteiraRow[] = {
    {0.00, 0.19, "Uso do banco", nullptr},
    {0.19, 0.36, "Carteira", &Printed::carteira, Align::centre},
    {0.36, 0.47, "Espécie", &Printed::especie, Align::centre},
    {0.47, 0.72, "Quantidade", nullptr},
    {0.72, 1.00, "(x) Valor", nullptr},
    {R, R, "(=) Valor do documento", &Printed::valor_documento, Align::right, true},
};
// The right-hand column beside the instructions: for the teller, left blank.
const char* const kTellerCells[] = {"(-) Desconto / Abatimento", "(+) Mora / Multa / Juros", "(=) Valor cobrado"};

class BoletoPainter {
 public:
  explicit BoletoPainter(Canvas& canvas) : c_(canvas) {}

  // The ficha de compensação with its top left corner at (left, top) mm.
  void ficha(const Printed& p, double left, double top, const Shape& shape) {
    const double grid_bottom = grid(p, left, top, shape, true);
    const double x2 = dots(left + shape.width);
    c_.text(kAuthentication, x2, grid_bottom + dots(2.3), QStringLiteral("Autenticação Mecânica – Ficha de Compensação"),
            Align::right);
    barcode(p.codigo_barras, left, top + shape.height());
  }

  // The recibo do pagador: the ficha's grid without the barcode.
  void recibo(const Printed& p, double left, double top, const Shape& shape) {
    const double grid_bottom = grid(p, left, top, shape, false);
    c_.text(kAuthentication, dots(left + shape.width), grid_bottom + dots(2.3),
            QStringLiteral("Autenticação Mecânica – Recibo do Pagador"), Align::right);
  }

  // The carnê's stub beside a ficha: what the payer keeps, `width` x `height` mm.
  void stub(const Printed& p, double left, double top, double width, double height) {
    const double x = dots(left), w = dots(width);
    double y = dots(top);
    c_.text(Font{12, true}, x, y + dots(4.5), p.banco_codigo_dv);
    y += dots(6);
    c_.hline(x, x + w, y, 0.4);
    c_.text(Font{6.5, true}, x, y + dots(3), QStringLiteral("Recibo do Pagador"));
    y += dots(3.8);
    struct Entry {
      const char* label;
      const QString* value;
      bool bold;
    };
    const Entry entries[] = {
        {"Vencimento", &p.vencimento, true},
        {"Agência / Cód. beneficiário", &p.agencia_codigo, false},
        {"Nosso número", &p.nosso_numero, false},
        {"Nº do documento", &p.numero_documento, false},
        {"(=) Valor do documento", &p.valor_documento, true},
        {"(-) Desconto / Abatimento", nullptr, false},
        {"(+) Mora / Multa / Juros", nullptr, false},
        {"(=) Valor cobrado", nullptr, false},
    };
    for (const auto& e : entries) {
      c_.hline(x, x + w, y);
      c_.text(kLabel, x + dots(0.5), y + dots(2), QString::fromUtf8(e.label), Align::left, w - dots(1));
      if (e.value) c_.text_fit(Font{7, e.bold}, x + w - dots(0.5), y + dots(4.9), *e.value, Align::right, w - dots(1));
      y += dots(5.8);
    }
    // The beneficiary (name, document, address) and the payer.
    const double bottom = dots(top + height);
    c_.hline(x, x + w, y);
    y = paragraph(x, y, w, bottom - dots(11), "Beneficiário",
                  joined({p.beneficiario, p.beneficiario_endereco}, " - "));
    c_.hline(x, x + w, y);
    paragraph(x, y, w, bottom - dots(3), "Pagador", p.pagador);
    c_.hline(x, x + w, bottom - dots(3));
    c_.text(kLabel, x, bottom, QStringLiteral("Autenticação Mecânica"));
  }

 private:
  // A caption and a text wrapped under it in the small type, down to `limit`; answers where it
  // ends.
  double paragraph(double x, double y, double w, double limit, const char* label, const QString& value) {
    c_.text(kLabel, x + dots(0.5), y + dots(2), QString::fromUtf8(label));
    y += dots(2);
    const double step = dots(2.3);
    const int room = std::max(0, static_cast<int>((limit - y - dots(0.6)) / step));
    for (const QString& line : c_.wrap(kLabel, value, w - dots(1), room)) {
      y += step;
      c_.text(kLabel, x + dots(0.5), y, line);
    }
    return y + dots(0.8);
  }

  // The header and the grid of cells; answers the grid's bottom edge in dots.
  double grid(const Printed& p, double left, double top, const Shape& s, bool pix) {
    const double x1 = dots(left), x2 = dots(left + s.width), xr = dots(left + s.width - s.right);
    const double left_w = xr - x1;
    double y = dots(top);
    header(p, x1, y, s);
    y += dots(s.header);
    c_.hline(x1, x2, y, 0.5);  // the header's heavy rule

    const auto row = [&](const auto& cells, double height) {
      const double h = dots(height);
      for (const Cell& cell : cells) {
        const bool right = cell.from < 0;
        const double cx1 = right ? xr : x1 + cell.from * left_w;
        const double cx2 = right ? x2 : x1 + cell.to * left_w;
        if (cx1 > x1) c_.vline(cx1, y, y + h);
        const double pad = dots(0.8);
        c_.text(kLabel, cx1 + pad, y + dots(2.1), QString::fromUtf8(cell.label), Align::left, cx2 - cx1 - 2 * pad);
        if (!cell.value) continue;
        const QString& v = p.*(cell.value);
        const Font f = cell.bold ? Font{s.value_points + 1, true} : Font{s.value_points};
        const double base = y + h - dots(1.1);
        const double ax = cell.align == Align::left ? cx1 + pad : cell.align == Align::right ? cx2 - pad : (cx1 + cx2) / 2;
        c_.text(f, ax, base, v, cell.align, cx2 - cx1 - 2 * pad);
      }
      y += h;
      c_.hline(x1, x2, y);
    };
    row(kLocalRow, s.local);
    // The beneficiary's row carries its address on a second line.
    {
      const double h = dots(s.beneficiario), pad = dots(0.8);
      c_.vline(xr, y, y + h);
      c_.text(kLabel, x1 + pad, y + dots(2.1), QStringLiteral("Beneficiário"));
      const Font f{s.value_points};
      const double step = pt(f.points) * 1.15;
      c_.text(f, x1 + pad, y + h - dots(1.0) - step, p.beneficiario, Align::left, left_w - 2 * pad);
      c_.text(f, x1 + pad, y + h - dots(1.0), p.beneficiario_endereco, Align::left, left_w - 2 * pad);
      c_.text(kLabel, xr + pad, y + dots(2.1), QStringLiteral("Agência / Código do beneficiário"), Align::left,
              x2 - xr - 2 * pad);
      c_.text(f, x2 - pad, y + h - dots(1.1), p.agencia_codigo, Align::right, x2 - xr - 2 * pad);
      y += h;
      c_.hline(x1, x2, y);
    }
    row(kDocumentoRow, s.documento);
    row(kCarteiraRow, s.carteira);
    instructions(p, x1, xr, x2, y, s.instrucoes, pix);
    y += dots(s.instrucoes);
    c_.hline(x1, x2, y);
    payer(p, x1, x2, y, s.pagador, Font{s.value_points});
    y += dots(s.pagador);
    c_.hline(x1, x2, y);
    c_.text(kLabel, x1 + dots(0.8), y + dots(s.sacador) - dots(1.4), QStringLiteral("Sacador/Avalista"));
    c_.text(Font{s.value_points}, x1 + dots(16), y + dots(s.sacador) - dots(1.4), p.sacador, Align::left,
            x2 - x1 - dots(17));
    y += dots(s.sacador);
    c_.hline(x1, x2, y);
    // The outer frame's sides.
    c_.vline(x1, dots(top + s.header), y);
    c_.vline(x2, dots(top + s.header), y);
    return y;
  }

  // Bank name, bank code-DV between two heavy rules, and the linha digitável on the right.
  void header(const Printed& p, double x1, double top, const Shape& s) {
    const double h = dots(s.header);
    const double base = top + h - dots(1.4);
    const double name_w = dots(s.bank) - dots(1);
    // The name on one line, or on two, in the largest size up to 10 points that fits.
    double size = kBankName.points;
    QStringList lines{p.banco_nome};
    const int space = p.banco_nome.lastIndexOf(' ', p.banco_nome.size() / 2 + 4);
    if (c_.width(kBankName, p.banco_nome) > name_w && space > 0)
      lines = QStringList{p.banco_nome.left(space), p.banco_nome.mid(space + 1)};
    for (const auto& l : lines)
      while (size > 5 && c_.width(Font{size, true}, l) > name_w) size -= 0.5;
    if (lines.size() == 1) {
      c_.text(Font{size, true}, x1, base, lines[0]);
    } else {
      c_.text(Font{size, true}, x1, base - pt(size) * 1.05, lines[0]);
      c_.text(Font{size, true}, x1, base, lines[1]);
    }
    const double cx1 = x1 + dots(s.bank), cx2 = cx1 + dots(s.code);
    c_.vline(cx1, top + dots(2.5), top + h, 0.5);
    c_.vline(cx2, top + dots(2.5), top + h, 0.5);
    c_.text(kBankCode, (cx1 + cx2) / 2, base, p.banco_codigo_dv, Align::centre);
    // The line in 14 points where it fits, else narrowed by the space between its characters.
    const double room = dots(s.width) - (cx2 - x1) - dots(1.5);
    const double natural = c_.width(kLine, p.linha);
    const double tracking = natural > room ? -(natural - room) / std::max<qsizetype>(1, p.linha.size() - 1) : 0;
    c_.text(kLine, x1 + dots(s.width), base, p.linha, Align::right, 1e9, tracking);
  }

  // The instructions box and, beside it, the teller's cells. With a PIX payload the box also
  // holds the QR code (on its right, captioned) and the copia-e-cola text (at its foot).
  void instructions(const Printed& p, double x1, double xr, double x2, double y, double height, bool with_pix) {
    const double h = dots(height), pad = dots(0.8);
    c_.vline(xr, y, y + h);
    for (int i = 0; i < 3; ++i) {
      const double cy = y + i * h / 3;
      if (i) c_.hline(xr, x2, cy);
      c_.text(kLabel, xr + pad, cy + dots(2.1), QString::fromUtf8(kTellerCells[i]), Align::left, x2 - xr - 2 * pad);
    }
    c_.text(kLabel, x1 + pad, y + dots(2.1), QStringLiteral("Instruções (texto de responsabilidade do beneficiário)"));
    double text_right = xr - pad;
    double bottom = y + h - dots(0.8);
    if (with_pix && !p.pix.empty()) {
      const double qr_w = pix_code(p.pix, xr, y, h);
      text_right = xr - qr_w - dots(5);
      // The copia-e-cola text at the foot, in the smallest type.
      const QString payload = QString::fromStdString(p.pix);
      const QStringList lines = c_.wrap(kPixText, "Pix Copia e Cola: " + payload, text_right - x1 - pad, 4);
      const double step = dots(2.2);
      double ly = y + h - dots(1.0) - step * (lines.size() - 1);
      bottom = ly - step;
      for (const QString& l : lines) {
        c_.text(kPixText, x1 + pad, ly, l);
        ly += step;
      }
    }
    const double step = dots(3.0);
    const double first = y + dots(2.1) + step;
    const int room = std::max(0, static_cast<int>((bottom - first) / step) + 1);
    double ly = first;
    for (const QString& l : c_.wrap(kInstrucoes, p.instrucoes, text_right - x1 - pad, room)) {
      c_.text(kInstrucoes, x1 + pad, ly, l);
      ly += step;
    }
  }

  // The QR code at the right of the instructions box, its caption above it; answers its width
  // in dots. Modules are whole multiples of 4 dots (whole pixels at 300 and 600 dpi), as large
  // as the box allows up to a 20 mm symbol, and keep four modules clear on every side.
  double pix_code(const std::string& payload, double xr, double y, double h) {
    const QrSymbol qr = qr_encode(payload);
    const double caption = dots(4.5), margin = dots(1.8);
    const double room = std::min(dots(20), h - caption - margin);
    double module = std::floor(room / qr.size / 4) * 4;
    module = std::max(module, 8.0);
    const double side = module * qr.size;
    const double qx = std::round((xr - dots(2.5) - side) / 4) * 4;
    const double qy = std::round((y + caption + (h - caption - margin - side) / 2) / 4) * 4;
    for (int row = 0; row < qr.size; ++row) {
      int col = 0;
      while (col < qr.size) {
        if (!qr.at(col, row)) {
          ++col;
          continue;
        }
        const int start = col;
        while (col < qr.size && qr.at(col, row)) ++col;
        c_.box(qx + start * module, qy + row * module, (col - start) * module, module);
      }
    }
    c_.text(kPixCaption, qx + side / 2, y + dots(3.4), QStringLiteral("Pague com PIX"), Align::centre);
    return side;
  }

  void payer(const Printed& p, double x1, double x2, double y, double height, Font font) {
    const double pad = dots(0.8);
    c_.text(kLabel, x1 + pad, y + dots(2.1), QStringLiteral("Pagador"));
    const double step = (dots(height) - dots(2.4)) / 3;
    double ly = y + dots(2.1) + step - dots(0.3);
    for (const QString* line : {&p.pagador, &p.pagador_endereco, &p.pagador_cidade}) {
      c_.text(font, x1 + dots(12), ly, *line, Align::left, x2 - x1 - dots(13));
      ly += step;
    }
  }

  // The barcode: the start bar 5 mm right of the ficha's left edge (on a whole narrow module),
  // the bars 13 mm high with their centre line 12 mm above the ficha's bottom edge.
  void barcode(const QString& digits, double ficha_left, double ficha_bottom) {
    const std::vector<std::uint8_t> widths = itf::elements(digits.toStdString());
    double x = snapped_up(ficha_left + G::kBarcodeQuietZone, G::kNarrowDots);
    const double centre = std::round(dots(ficha_bottom - G::kBarcodeCentre));
    const double half = std::round(dots(G::kBarcodeHeight) / 2);
    bool bar = true;
    for (std::uint8_t w : widths) {
      const double dw = static_cast<double>(w) * G::kNarrowDots;
      if (bar) c_.box(x, centre - half, dw, 2 * half);
      x += dw;
      bar = !bar;
    }
  }

  Canvas& c_;
};

// The file name the PDF is written under until it is complete.
std::filesystem::path partial_name(const std::filesystem::path& output) {
  auto name = output;
  name += ".part-" + std::to_string(::getpid());
  return name;
}

}  // namespace

std::size_t write_boletos_pdf(const BoletoPdfJob& job) {
  if (!job.titles || !job.boletos || job.titles->size() != job.boletos->size())
    throw std::invalid_argument("boleto PDF: the titles and the boletos do not match");
  const std::filesystem::path output(job.output);
  const std::filesystem::path partial = partial_name(output);
  const std::size_t count = job.boletos->size();
  const int per_page = job.carne ? G::kCarneSlips : 1;
  const std::size_t pages = count == 0 ? 0 : (count + per_page - 1) / per_page;

  struct Cleanup {
    const std::filesystem::path& path;
    bool keep = false;
    ~Cleanup() {
      std::error_code ignored;
      if (!keep) std::filesystem::remove(path, ignored);
    }
  } cleanup{partial};
  {
    QPdfWriter writer(QString::fromStdString(partial.string()));
    writer.setResolution(G::kDpi);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(job.title.empty() ? QStringLiteral("Boletos") : QString::fromStdString(job.title));
    writer.setCreator(QStringLiteral("cobranca"));
    const QRectF paper = writer.pageLayout().fullRectPoints();
    if (std::abs(paper.width() * 25.4 / 72 - G::kPageWidth) > 0.01 ||
        std::abs(paper.height() * 25.4 / 72 - G::kPageHeight) > 0.01)
      throw std::logic_error("the PDF writer's A4 page is not the one the boletos are laid out on");
    QPainter painter;
    if (!painter.begin(&writer)) throw IoError("cannot write " + job.output);
    Type type;
    Canvas canvas(type);
    BoletoPainter draw(canvas);
    std::size_t index = 0;
    for (std::size_t page = 0; page < pages; ++page) {
      if (page > 0 && !writer.newPage()) throw IoError("cannot write " + job.output);
      if (!job.carne) {
        const Printed p((*job.titles)[index], (*job.boletos)[index]);
        const double ficha_top = G::kPageFichaBottom - kPageShape.height();
        draw.recibo(p, G::kPageFichaLeft, 10, kPageShape);
        const double cut = dots(ficha_top - 4);
        canvas.dotted_h(dots(4), dots(G::kPageWidth - 4), cut);
        canvas.text(kCut, dots(G::kPageWidth - 8), cut - dots(1), QStringLiteral("Corte na linha pontilhada"),
                    Align::right);
        draw.ficha(p, G::kPageFichaLeft, ficha_top, kPageShape);
        ++index;
        if (job.progress) job.progress(index);
      } else {
        for (int slot = 0; slot < G::kCarneSlips && index < count; ++slot, ++index) {
          const Printed p((*job.titles)[index], (*job.boletos)[index]);
          const double slip_top = slot * G::kCarneSlipHeight, slip_bottom = slip_top + G::kCarneSlipHeight;
          const double ficha_top = slip_bottom - kCarneShape.height();
          draw.stub(p, 4, ficha_top, G::kCarneFichaLeft - 8, kCarneShape.height() - 4);
          canvas.dotted_v(dots(G::kCarneFichaLeft - 2), dots(ficha_top), dots(slip_bottom - 2));
          draw.ficha(p, G::kCarneFichaLeft, ficha_top, kCarneShape);
          if (slot > 0) canvas.dotted_h(dots(2), dots(G::kPageWidth - 2), dots(slip_top));
          if (job.progress) job.progress(index + 1);
        }
      }
      canvas.paint(painter);
    }
    if (!painter.end()) throw IoError("cannot write " + job.output);
  }
  std::error_code ec;
  if (!std::filesystem::exists(partial, ec) || std::filesystem::file_size(partial, ec) == 0)
    throw IoError("cannot write " + job.output);
  std::filesystem::rename(partial, output, ec);
  if (ec) throw IoError("cannot write " + job.output + ": " + ec.message());
  cleanup.keep = true;
  return pages;
}

int run_boletos_pdf(const BoletoPdfJob& job, std::ostream& err) {
  // A PDF needs no screen: the off-screen platform draws it unless another one was chosen.
  std::unique_ptr<QGuiApplication> app;
  if (QCoreApplication::instance() && !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    err << "the boletos are drawn in a graphical application, and this process runs a console one\n";
    return 1;
  }
  if (!QGuiApplication::instance()) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "cobranca";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
  try {
    write_boletos_pdf(job);
    return 0;
  } catch (const std::exception& e) {
    err << e.what() << "\n";
    return 1;
  }
}

}  // namespace cobranca::forms
