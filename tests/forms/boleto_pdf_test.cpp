// The printed boleto, read back by independent decoders: each PDF page rendered at 300 dpi by
// poppler (pdftoppm), its barcodes and QR codes read by zbar (zbarimg). The decoders must return
// exactly each boleto's 44 digits and its PIX payload, for a boleto of every bank and for carnê
// pages. Then the bars measured on the rendered page, the ITF encoding itself, the failures that
// must leave nothing behind, the command line and the plug-in's export.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "boleto/boleto.h"
#include "boleto/request.h"
#include "forms/boleto_pdf.h"
#include "forms/itf.h"
#include "hardening/cli_run.h"
#include "unit/test_support.h"

namespace cobranca::testing {
namespace {

using Cells = std::vector<std::pair<std::string, std::string>>;

// The printed texts of every title: no bank rule reads them.
const Cells kPrinted = {
    {"NOME_BENEFICIARIO", "Quiba Comércio de Ferragens Ltda"},
    {"DOCUMENTO_BENEFICIARIO", "12345678000195"},
    {"ENDERECO_BENEFICIARIO", "Rua das Flores, 100 - Centro - São Paulo/SP - 01001-000"},
    {"NUMERO_DOCUMENTO", "2026/0815"},
    {"ESPECIE_DOCUMENTO", "DM"},
    {"ACEITE", "N"},
    {"DATA_DOCUMENTO", "2026-12-10"},
    {"NOME_PAGADOR", "Condomínio Edifício Aurora"},
    {"DOCUMENTO_PAGADOR", "01234567000189"},
    {"ENDERECO_PAGADOR", "Rua das Palmeiras, 300"},
    {"BAIRRO_PAGADOR", "Gonzaga"},
    {"CIDADE_PAGADOR", "Santos"},
    {"UF_PAGADOR", "SP"},
    {"CEP_PAGADOR", "11010100"},
    {"NOME_SACADOR_AVALISTA", "Fundo de Recebíveis Aurora"},
    {"DOCUMENTO_SACADOR_AVALISTA", "11222333000181"},
    {"INSTRUCOES", "Após o vencimento, multa de R$ 2,00.\nNão receber após 30 dias do vencimento."},
};

// The PIX examples: a dynamic payload (a location, CRC 64FF) and the static one of the central
// bank's manual (a key, CRC 1D3D).
const char* const kPixDynamic =
    "00020101021226870014br.gov.bcb.pix2565qrcodepix-h.bb.com.br/pix/v2/d9b97f73-b48b-43f6-be7e-f0594fb275a6"
    "5204000053039865802BR5920ALAN GUIACHERO BUENO6008BRASILIA62070503***630464FF";
const char* const kPixStatic =
    "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano de "
    "Tal6008BRASILIA62070503***63041D3D";

// A boleto of every bank with its expected barcode; CAIXA, Itaú, Santander and BB are their
// manuals' worked examples.
struct PrintCase {
  const char* bank;
  Cells cells;
  const char* barcode;
  const char* pix = nullptr;
};
const PrintCase kEveryBank[] = {
    {"104",
     {{"CODIGO_BENEFICIARIO", "005507"}, {"NOSSO_NUMERO", "14222333777777777"}, {"DATA_VENCIMENTO", "2006-08-23"},
      {"VALOR", "321.12"}},
     "10494324200000321120055077222133347777777771", kPixDynamic},
    {"341",
     {{"CARTEIRA", "110"}, {"NOSSO_NUMERO", "12345678"}, {"AGENCIA", "0057"}, {"CONTA", "12345"},
      {"DATA_VENCIMENTO", "2002-05-01"}, {"VALOR", "123.45"}},
     "34196166700000123451101234567880057123457000", kPixStatic},
    {"033",
     {{"CODIGO_BENEFICIARIO", "0282033"}, {"NOSSO_NUMERO", "566612457800"}, {"IOF", "0"}, {"CARTEIRA", "101"},
      {"DATA_VENCIMENTO", "2003-05-15"}, {"VALOR", "273.71"}},
     "03398204600000273719028203356661245780020101"},
    {"001",
     {{"CONVENIO", "0500"}, {"NOSSO_NUMERO", "05009401448"}, {"AGENCIA", "1606"}, {"CONTA", "06809350"},
      {"CARTEIRA", "31"}, {"DATA_VENCIMENTO", "2007-12-31"}, {"VALOR", "1.00"}},
     "00193373700000001000500940144816060680935031"},
    {"237",
     {{"AGENCIA", "1234"}, {"AGENCIA_DV", "3"}, {"CARTEIRA", "09"}, {"NOSSO_NUMERO", "2"}, {"CONTA", "12345"},
      {"CONTA_DV", "0"}, {"DATA_VENCIMENTO", "2025-02-22"}, {"VALOR", "100"}},
     "23796100000000100001234090000000000200123450", kPixDynamic},
    {"320",
     {{"AGENCIA", "1234"}, {"CARTEIRA", "09"}, {"NOSSO_NUMERO", "2"}, {"CONTA", "12345"},
      {"DATA_VENCIMENTO", "2025-02-22"}, {"VALOR", "100"}},
     "23796100000000100001234090000000000200123450"},
    {"637",
     {{"CODIGO_BENEFICIARIO", "1234567"}, {"NOSSO_NUMERO", "1234"}, {"CARTEIRA", "101"},
      {"DATA_VENCIMENTO", "2026-01-01"}, {"VALOR", "1"}},
     "03392131300000001009123456700000000123430101"},
    {"748",
     {{"CARTEIRA", "3"}, {"AGENCIA", "1234"}, {"POSTO", "18"}, {"CODIGO_BENEFICIARIO", "12345"},
      {"NOSSO_NUMERO", "12213871"}, {"DATA_VENCIMENTO", "2012-01-24"}, {"VALOR", "2952.95"}},
     "74891522200002952953112213871512341812345100"},
    {"756",
     {{"AGENCIA", "4327"}, {"CODIGO_BENEFICIARIO", "123456"}, {"CODIGO_BENEFICIARIO_DV", "7"},
      {"NOSSO_NUMERO", "1"}, {"DATA_VENCIMENTO", "2026-01-15"}, {"VALOR", "250.75"}},
     "75691132700000250751432701123456700000011001", kPixStatic},
    {"422",
     {{"AGENCIA", "0123"}, {"AGENCIA_DV", "4"}, {"CONTA", "12345"}, {"CONTA_DV", "6"}, {"NOSSO_NUMERO", "12345678"},
      {"DATA_VENCIMENTO", "2026-03-10"}, {"VALOR", "1500"}},
     "42291138100001500007012340001234561234567892"},
    {"041",
     {{"AGENCIA", "1102"}, {"CODIGO_BENEFICIARIO", "9000150"}, {"NOSSO_NUMERO", "22832563"},
      {"DATA_VENCIMENTO", "2015-06-26"}, {"VALOR", "1278.90"}},
     "04191647100001278902111029000150228325634059"},
    {"004",
     {{"AGENCIA", "16"}, {"CONTA", "1234"}, {"CONTA_DV", "5"}, {"NOSSO_NUMERO", "123"}, {"CARTEIRA", "21"},
      {"DATA_VENCIMENTO", "2026-05-05"}, {"VALOR", "99.99"}},
     "00491143700000099990016000123450000123621000"},
    {"021",
     {{"NOSSO_NUMERO", "00000032"}, {"CONTA", "2720129"}, {"CONTA_DV", "2"}, {"VARIACAO_CARTEIRA", "4"},
      {"DATA_VENCIMENTO", "2016-12-26"}, {"VALOR", "80"}},
     "02191702000000080000000003200027201292402179"},
    {"745",
     {{"CARTEIRA", "198"}, {"CONVENIO", "0123456789"}, {"NOSSO_NUMERO", "1"}, {"DATA_VENCIMENTO", "2026-07-01"},
      {"VALOR", "43.21"}},
     "74591149400000043213198123456789000000000019"},
    // Without a due date: factor 0000, printed "Contra Apresentação".
    {"399",
     {{"CARTEIRA", "CNR"}, {"CODIGO_BENEFICIARIO", "1122334"}, {"NOSSO_NUMERO", "12345678"}, {"VALOR", "2952.95"}},
     "39999000000002952951122334000001234567800002"},
    {"655",
     {{"CONVENIO", "123456789"}, {"NOSSO_NUMERO", "1"}, {"DATA_VENCIMENTO", "2026-08-08"}, {"VALOR", "1.00"}},
     "65598153200000001000123456789500000000000100"},
    // The correspondent style, one rule under six bank codes.
    {"707", {}, "70793134500000777770001121123456700000000011"},
    {"643", {}, "64393134500000777770001121123456700000000011"},
    {"246", {}, "24692134500000777770001121123456700000000011"},
    {"224", {}, "22491134500000777770001121123456700000000011"},
    {"604", {}, "60492134500000777770001121123456700000000011"},
    {"077", {}, "07791134500000777770001121123456700000000011"},
};
const Cells kCorrespondent = {{"AGENCIA", "1"},      {"CARTEIRA", "121"},           {"OPERACAO", "1234567"},
                              {"NOSSO_NUMERO", "1"}, {"DATA_VENCIMENTO", "2026-02-02"}, {"VALOR", "777.77"}};

boleto::Title title_of(const PrintCase& c) {
  boleto::Title t;
  for (const Cells* cells : {&kPrinted, c.cells.empty() ? &kCorrespondent : &c.cells})
    for (const auto& [name, value] : *cells) EXPECT_TRUE(boleto::set_column(t, name, value)) << name;
  if (c.pix) t.pix_copia_e_cola = c.pix;
  return t;
}

// The titles and boletos of a list of cases, and the job that prints them.
struct Printing {
  std::vector<boleto::Title> titles;
  std::vector<boleto::Boleto> boletos;

  template <class Cases>
  explicit Printing(const Cases& cases) {
    for (const PrintCase& c : cases) {
      titles.push_back(title_of(c));
      boletos.push_back(boleto::compute(c.bank, titles.back()));
    }
  }
  forms::BoletoPdfJob job(const std::string& output, bool carne = false) const {
    forms::BoletoPdfJob j;
    j.titles = &titles;
    j.boletos = &boletos;
    j.output = output;
    j.carne = carne;
    return j;
  }
};

std::string run(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
  if (!pipe) return {};
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0;) out.append(buf, n);
  return out;
}

// What zbar reads on each page of a PDF rendered at 300 dpi: "I2/5:<digits>" and
// "QR-Code:<text>", one set per page. `from_mm` > 0 renders only the page below that line (the
// ficha), which spares the decoder the rest of the page.
std::vector<std::multiset<std::string>> decode_pages(const std::filesystem::path& pdf, double from_mm = 0) {
  const auto dir = pdf.parent_path() / (pdf.stem().string() + "-pages");
  std::filesystem::create_directories(dir);
  std::string crop;
  if (from_mm > 0) {
    const int y = static_cast<int>(from_mm * 300 / 25.4);
    crop = " -x 0 -y " + std::to_string(y) + " -W 2481 -H " + std::to_string(3509 - y);
  }
  run("pdftoppm -r 300" + crop + " -png '" + pdf.string() + "' '" + (dir / "p").string() + "'");
  std::vector<std::filesystem::path> pages;
  for (const auto& e : std::filesystem::directory_iterator(dir)) pages.push_back(e.path());
  std::sort(pages.begin(), pages.end());  // p-01.png, p-02.png, ...: same width
  std::vector<std::multiset<std::string>> out;
  for (const auto& page : pages) {
    std::istringstream lines(run("zbarimg -q '" + page.string() + "' 2>/dev/null"));
    auto& symbols = out.emplace_back();
    for (std::string line; std::getline(lines, line);) symbols.insert(line);
  }
  return out;
}

std::multiset<std::string> expected_symbols(const boleto::Boleto& b) {
  std::multiset<std::string> s{"I2/5:" + b.codigo_barras};
  if (!b.pix_copia_e_cola.empty()) s.insert("QR-Code:" + b.pix_copia_e_cola);
  return s;
}

class BoletoPdf : public ::testing::Test {
 protected:
  static int write(const forms::BoletoPdfJob& job, std::string* message = nullptr) {
    std::ostringstream err;
    const int status = forms::run_boletos_pdf(job, err);
    if (message) *message = err.str();
    return status;
  }
  TempDir dir_;
};

// One PDF with a boleto of every bank: each page decodes to exactly its barcode and its PIX
// payload. The same job written again in the process gives the same document.
TEST_F(BoletoPdf, EveryBankReadsBack) {
  const Printing printing(kEveryBank);
  for (std::size_t i = 0; i < std::size(kEveryBank); ++i)
    ASSERT_EQ(printing.boletos[i].codigo_barras, kEveryBank[i].barcode) << kEveryBank[i].bank;
  const auto pdf = dir_.path() / "every-bank.pdf";
  ASSERT_EQ(write(printing.job(pdf.string())), 0);
  const auto pages = decode_pages(pdf, forms::BoletoGeometry::kPageHeight - 112);
  ASSERT_EQ(pages.size(), std::size(kEveryBank));
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(kEveryBank[i].bank);
    EXPECT_EQ(pages[i], expected_symbols(printing.boletos[i]));
  }
  // A second run in the same process: the same pages (the creation date aside).
  const auto again = dir_.path() / "again.pdf";
  ASSERT_EQ(write(printing.job(again.string())), 0);
  const auto without_date = [](std::string text) {
    const auto at = text.find("/CreationDate");
    if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
    return text;
  };
  EXPECT_TRUE(without_date(read_bytes(pdf.string())) == without_date(read_bytes(again.string())));
}

// Carnê: three slips per page, the last page partly filled; every slip's barcode and QR code
// read back from its page.
TEST_F(BoletoPdf, CarnePagesReadBack) {
  const PrintCase slips[] = {kEveryBank[4], kEveryBank[7], kEveryBank[8], kEveryBank[0]};
  const Printing printing(slips);
  const auto pdf = dir_.path() / "carne.pdf";
  ASSERT_EQ(write(printing.job(pdf.string(), /*carne=*/true)), 0);
  const auto pages = decode_pages(pdf);
  ASSERT_EQ(pages.size(), 2u);
  std::multiset<std::string> first;
  for (int i = 0; i < 3; ++i) first.merge(expected_symbols(printing.boletos[i]));
  EXPECT_EQ(pages[0], first);
  EXPECT_EQ(pages[1], expected_symbols(printing.boletos[3]));
}

// ---- The bars measured on the rendered page ----------------------------------------------------

// A grey page as pdftoppm writes it (-gray: binary PGM).
struct Gray {
  int width = 0, height = 0;
  std::string pixels;
  bool dark(int x, int y) const { return static_cast<unsigned char>(pixels[static_cast<std::size_t>(y) * width + x]) < 128; }
};

Gray render_gray(const std::filesystem::path& pdf, int page, int dpi) {
  const auto out = pdf.parent_path() / ("gray-" + std::to_string(page));
  run("pdftoppm -gray -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " + std::to_string(page) +
      " -singlefile '" + pdf.string() + "' '" + out.string() + "'");
  const std::string bytes = read_bytes(out.string() + ".pgm");
  std::istringstream in(bytes);
  std::string magic;
  int maxval = 0;
  Gray g;
  in >> magic >> g.width >> g.height >> maxval;
  in.get();
  g.pixels = bytes.substr(static_cast<std::size_t>(in.tellg()));
  EXPECT_EQ(magic, "P5");
  EXPECT_EQ(g.pixels.size(), static_cast<std::size_t>(g.width) * g.height);
  return g;
}

struct Symbol {
  int start = 0, end = 0;      // first and one past the last dark column
  int top = 0, bottom = 0;     // the first bar's dark rows
  std::vector<int> elements;   // bar, space, bar, ... widths in pixels
};

// The run of bars crossing row `y` from column `from` on.
Symbol measure(const Gray& g, int y, int from) {
  Symbol s;
  int x = from;
  while (x < g.width && !g.dark(x, y)) ++x;
  s.start = x;
  int last_dark = x;
  while (x < g.width) {
    const bool bar = g.dark(x, y);
    int run = 0;
    while (x < g.width && g.dark(x, y) == bar) ++x, ++run;
    if (!bar && run > 40) break;  // past the stop pattern: the quiet zone
    s.elements.push_back(run);
    if (bar) last_dark = x;
  }
  if (!s.elements.empty() && s.elements.size() % 2 == 0) s.elements.pop_back();  // a trailing space
  s.end = last_dark;
  s.top = s.bottom = y;
  while (s.top > 0 && g.dark(s.start, s.top - 1)) --s.top;
  while (s.bottom + 1 < g.height && g.dark(s.start, s.bottom + 1)) ++s.bottom;
  return s;
}

// At 300 dpi a narrow bar is 3 pixels and a wide one 9 (3:1), the symbol 1215 pixels (102.87 mm),
// 13 mm high with its centre line 12 mm above the ficha's bottom edge, and it starts at least
// 5 mm right of the ficha's left edge with nothing dark in the 5 mm after it. On the page the
// ficha's bottom edge is the page's; in a carnê it is each slip's own.
TEST_F(BoletoPdf, BarsMeasuredOnThePage) {
  using G = forms::BoletoGeometry;
  const PrintCase cases[] = {kEveryBank[0], kEveryBank[4], kEveryBank[9]};
  const Printing printing(cases);
  const auto page_pdf = dir_.path() / "page.pdf", carne_pdf = dir_.path() / "carne.pdf";
  ASSERT_EQ(write(printing.job(page_pdf.string())), 0);
  ASSERT_EQ(write(printing.job(carne_pdf.string(), /*carne=*/true)), 0);
  constexpr double px_per_mm = 300 / 25.4;
  struct Where {
    std::filesystem::path pdf;
    double left, bottom;  // the ficha's edges, mm
    const std::string& barcode;
  };
  const Where symbols[] = {
      {page_pdf, G::kPageFichaLeft, G::kPageFichaBottom, printing.boletos[0].codigo_barras},
      {carne_pdf, G::kCarneFichaLeft, 1 * G::kCarneSlipHeight, printing.boletos[0].codigo_barras},
      {carne_pdf, G::kCarneFichaLeft, 2 * G::kCarneSlipHeight, printing.boletos[1].codigo_barras},
      {carne_pdf, G::kCarneFichaLeft, 3 * G::kCarneSlipHeight, printing.boletos[2].codigo_barras},
  };
  std::map<std::string, Gray> pages;
  for (const auto& w : symbols) {
    SCOPED_TRACE(w.pdf.filename().string() + " bottom " + std::to_string(w.bottom));
    auto it = pages.find(w.pdf.string());
    if (it == pages.end()) it = pages.emplace(w.pdf.string(), render_gray(w.pdf, 1, 300)).first;
    const Gray& g = it->second;
    ASSERT_EQ(g.height, 3509);  // 842 points
    const int centre = static_cast<int>((w.bottom - G::kBarcodeCentre) * px_per_mm);
    const int left = static_cast<int>(w.left * px_per_mm);
    const Symbol s = measure(g, centre, left);
    // The elements: the start pattern, 5 bars and 5 spaces per pair of digits, the stop pattern.
    ASSERT_EQ(s.elements.size(), 4u + 44 * 5 + 3);
    std::vector<int> expected;
    for (auto e : forms::itf::elements(w.barcode)) expected.push_back(3 * e);
    EXPECT_EQ(s.elements, expected);
    EXPECT_EQ(s.end - s.start, 1215);
    EXPECT_GE(s.start - left, static_cast<int>(G::kBarcodeQuietZone * px_per_mm));
    EXPECT_LE(s.start - left, static_cast<int>(G::kBarcodeQuietZone * px_per_mm) + 3);
    for (int x = s.end; x < s.end + static_cast<int>(5 * px_per_mm); ++x) ASSERT_FALSE(g.dark(x, centre)) << x;
    const int height = s.bottom - s.top + 1;
    EXPECT_NEAR(height, G::kBarcodeHeight * px_per_mm, 1.5);
    const double centre_above_bottom = w.bottom * px_per_mm - (s.top + s.bottom + 1) / 2.0;
    EXPECT_NEAR(centre_above_bottom, G::kBarcodeCentre * px_per_mm, 1.5);
  }
}

// ---- The symbology -------------------------------------------------------------------------------

// Interleaved 2 of 5: the first digit of a pair in the bars, the second in the spaces; the start
// and stop patterns; 405 narrow modules for 44 digits at 3:1.
TEST(Itf, ElementsOfTheSymbol) {
  using forms::itf::elements;
  // "12": bars of 1 (w n n n w), spaces of 2 (n w n n w).
  const std::vector<std::uint8_t> twelve = {1, 1, 1, 1, 3, 1, 1, 3, 1, 1, 1, 1, 3, 3, 3, 1, 1};
  EXPECT_EQ(elements("12"), twelve);
  // "90": bars of 9 (n w n w n), spaces of 0 (n n w w n).
  const std::vector<std::uint8_t> ninety = {1, 1, 1, 1, 1, 1, 3, 1, 1, 3, 3, 3, 1, 1, 3, 1, 1};
  EXPECT_EQ(elements("90"), ninety);
  for (const char* digits : {"00193373700000001000500940144816060680935031", "99999999999999999999999999999999999999999999",
                             "00000000000000000000000000000000000000000000"}) {
    SCOPED_TRACE(digits);
    const auto e = elements(digits);
    int modules = 0, wide = 0;
    for (auto w : e) modules += w, wide += w == forms::itf::kWide;
    EXPECT_EQ(modules, 405);
    EXPECT_EQ(modules, forms::itf::modules(44));
    EXPECT_EQ(wide, 89);  // 2 per digit and the stop bar
  }
  EXPECT_THROW(elements("123"), std::invalid_argument);
  EXPECT_THROW(elements("12a4"), std::invalid_argument);
}

// ---- Failures leave nothing ----------------------------------------------------------------------

// A folder that does not exist; a boleto whose barcode cannot be drawn, met on the second page
// after the first was written: the run fails with one line, the file that was there before stays
// as it was, and no partial file is left beside it.
TEST_F(BoletoPdf, FailureLeavesTheOutputAsItWas) {
  const PrintCase cases[] = {kEveryBank[4], kEveryBank[5]};
  Printing printing(cases);
  std::string message;
  EXPECT_EQ(write(printing.job((dir_.path() / "missing" / "b.pdf").string()), &message), 1);
  EXPECT_NE(message.find("cannot write"), std::string::npos) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);

  const auto out = dir_.path() / "b.pdf";
  { std::ofstream(out) << "previous"; }
  printing.boletos[1].codigo_barras.pop_back();
  EXPECT_EQ(write(printing.job(out.string()), &message), 1);
  EXPECT_EQ(read_bytes(out.string()), "previous");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) ++files;
  EXPECT_EQ(files, 1u);
}

// ---- The command line and the plug-in ------------------------------------------------------------

// `boleto BANK REQUEST -o FILE` writes one page per boleto, `--carne` three boletos per page; a
// request with a title that fails, or with no title, writes nothing (exit 2).
TEST_F(BoletoPdf, CommandLine) {
  const std::string request = std::string(COBRANCA_SOURCE_DIR) + "/examples/boleto/bradesco.json";
  const auto titles = boleto::read_request_json(request);
  const auto pages_of = [](const std::string& pdf) {
    const std::string info = run("pdfinfo '" + pdf + "' 2>/dev/null");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
  };
  const auto pdf = dir_.file("b.pdf"), carne = dir_.file("c.pdf");
  CliResult r = run_cobranca({"boleto", "237", request, "-o", pdf}, dir_.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(pages_of(pdf), static_cast<int>(titles.size()));
  r = run_cobranca({"boleto", "237", request, "-o", carne, "--carne"}, dir_.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(pages_of(carne), static_cast<int>((titles.size() + 2) / 3));

  std::ofstream(dir_.file("bad.json")) << R"({"boletos": [
    {"AGENCIA": "1234", "CARTEIRA": "09", "NOSSO_NUMERO": "1", "CONTA": "12345", "VALOR": "1"},
    {"AGENCIA": "12a4", "CARTEIRA": "09", "NOSSO_NUMERO": "2", "CONTA": "12345", "VALOR": "1"}]})";
  r = run_cobranca({"boleto", "237", dir_.file("bad.json"), "-o", dir_.file("bad.pdf")}, dir_.path());
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("row 2"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("AGENCIA"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.file("bad.pdf")));
  // A request without titles: no empty document.
  std::ofstream(dir_.file("none.json")) << R"({"boletos": []})";
  r = run_cobranca({"boleto", "237", dir_.file("none.json"), "-o", dir_.file("none.pdf")}, dir_.path());
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.file("none.pdf")));
}

// The plug-in's export renders a JSON request to a PDF file; a refused request answers 1 with
// its message and writes nothing.
TEST_F(BoletoPdf, PluginExport) {
  void* plugin = ::dlopen(COBRANCA_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(plugin, nullptr) << ::dlerror();
  using Render = int (*)(const char*, const char*, const char*, int);
  using LastError = const char* (*)();
  auto render = reinterpret_cast<Render>(::dlsym(plugin, "cobranca_boleto_pdf"));
  auto last_error = reinterpret_cast<LastError>(::dlsym(plugin, "cobranca_last_error"));
  ASSERT_NE(render, nullptr);
  ASSERT_NE(last_error, nullptr);
  const std::string request = read_bytes(std::string(COBRANCA_SOURCE_DIR) + "/examples/boleto/caixa.json");
  const auto titles = boleto::parse_request_json(request, "caixa.json");
  const auto pdf = dir_.path() / "caixa.pdf";
  ASSERT_EQ(render("104", request.c_str(), pdf.c_str(), 0), 0) << last_error();
  const auto pages = decode_pages(pdf, forms::BoletoGeometry::kPageHeight - 112);
  ASSERT_EQ(pages.size(), titles.size());
  EXPECT_EQ(pages[0], expected_symbols(boleto::compute("104", titles[0])));

  const auto refused = dir_.path() / "refused.pdf";
  EXPECT_EQ(render("208", request.c_str(), refused.c_str(), 0), 1);
  EXPECT_NE(std::string(last_error()).find("208"), std::string::npos) << last_error();
  EXPECT_FALSE(std::filesystem::exists(refused));
  ::dlclose(plugin);
}

}  // namespace
}  // namespace cobranca::testing
