// Banco ABC Brasil and Banco Pine CNAB 400 remittances. ABC Brasil is the base; its version 2
// and Pine are the base records plus their differences. The bank of the remittance is the
// dataset's parameter CODIGO_BANCO (341 when the titles are collected through Itaú); the title's
// own bank is the row's CODIGO_BANCO column.
//
// Notation of these manuals, kept in the tables:
//   nine(e)     9(n): zeros in front up to the width, never shortened
//   ex(e)       X(n): blanks after up to the width, never shortened
//   cut(e)      cut: the value first cut to the field's width (copy(e, k): to k characters)
//   up(e)       upper: a to z upper-cased before filling; plain(e): StripAccents after filling
//   A(e)        X(n) fmt-cut: FormatField "A" with the cut flag (trimmed, filled, cut)
//   delivered(e)  as delivered: the column's text (zero-filled when shorter, never cut)
#include "remessa/pine_abc/pine_abc.h"

#include <string>

#include "common/text.h"
#include "remessa/cnab240/notation.h"
#include "remessa/format.h"
#include "remessa/layout/accept.h"
#include "remessa/layout/generation.h"

namespace cobranca::remessa::pine_abc {

using namespace layout;
using cnab240::delivered;
using cnab240::ex;
using cnab240::nine;
using cnab240::plain;

namespace {

int column_id(std::string_view name) { return col(name).column_id(); }

// X(n), cut, upper, plain.
Expr name_field(std::string_view column) { return plain(ex(cut(up(col(column))))); }

// The remittance's bank (the dataset parameter) is Itaú.
bool through_itau(Context& ctx) { return ctx.value("remittance bank") == "341"; }

// The title's own bank is Bradesco.
bool title_at_bradesco(Context& ctx) {
  static const int banco = column_id("CODIGO_BANCO");
  return ctx.integer(banco) == 237;
}

bool with_fine(Context& ctx) {
  static const int multa = column_id("PORCENTAGEM_MULTA");
  return ctx.number(multa) > Decimal(0);
}

bool prints_guarantor(Context& ctx) {
  static const int imprime = column_id("IMPRIME_SACADOR_AVALISTA");
  return ctx.integer(imprime) == 1;
}

bool has(std::string_view column, Context& ctx) { return !ctx.is_null(column_id(column)); }

// ---- ABC Brasil ----

const Record& abc_header() {
  static const Record r{"abc brasil header", 400, {
      //from  to  content                                                   format
      {  1,   1, lit("0")},
      {  2,   2, lit("1")},
      {  3,   9, lit("REMESSA")},
      { 10,  11, lit("01")},
      { 12,  26, lit("COBRANCA       ")},
      { 27,  46, nine(cut(col("IDENTIFICACAO_EMPRESA_COBRANCA")))},        // 9(20), cut
      { 47,  76, name_field("NOME_EMPRESA")},                              // X(30), cut, upper, plain
      { 77,  94, lit("246BANCO ABCBRASIL")},
      { 95, 100, nine(col("DATA_REMESSA"))},                               // 9(6)
      {101, 394, blanks()},
      {395, 400, lit("000001")},
  }};
  return r;
}

// 63-73: the bank's number of the title when the wallet is 6, else the correspondent's.
Expr abc_bank_number(Expr otherwise) {
  return when(through_itau, lit("00000000000"),
              when(
                  [](Context& ctx) {
                    static const int carteira = column_id("CARTEIRA_IMPRESSAO");
                    return PadRight(ctx.text(carteira), 1) == "6";
                  },
                  nine(cut(up(col("NOSSO_NUMERO")))), std::move(otherwise)));  // 9(11), cut, upper
}

const Record& abc_detail() {
  static const Record r{"abc brasil detail", 400, {
      //from  to  content                                                   format
      {  1,   1, lit("1")},
      {  2,   3, nine(col("TIPO_INSCRICAO_EMPRESA"))},                     // 9(2)
      {  4,  17, nine(col("INSCRICAO_EMPRESA"))},                          // 9(14)
      { 18,  37, nine(cut(col("IDENTIFICACAO_EMPRESA_COBRANCA")))},        // 9(20), cut
      { 38,  62, ex(cut(up(col("SEU_NUMERO"))))},                          // X(25), cut, upper
      { 63,  73, abc_bank_number(when([](Context& ctx) { return has("NOSSO_NUMERO_BCOCORRESPONDENTE", ctx); },
                                      nine(cut(up(col("NOSSO_NUMERO_BCOCORRESPONDENTE")))),  // 9(11), cut, upper
                                      lit("00000000000")))},
      { 74,  86, when(through_itau, nine(copy(up(col("NOSSO_NUMERO")), 8)),                  // 9(13)
                      when(title_at_bradesco, nine(cut(up(col("NOSSO_NUMERO")))),            // 9(13), cut, upper
                           lit("0000000000000")))},
      { 87,  89, blanks()},
      { 90,  90, when(with_fine, lit("2"), blanks())},
      { 91, 103, when(with_fine, nine(cut(up(col("PORCENTAGEM_MULTA_4C")))), blanks())},  // 9(13), cut, upper
      {104, 105, when(with_fine, lit("01"), blanks())},
      {106, 107, blanks()},
      {108, 108, when(through_itau, lit("A"), ex(col("CARTEIRA_IMPRESSAO")))},             // X(1)
      {109, 110, nine(col("CODIGO_INSTRUCAO_COBRANCA"))},                  // 9(2)
      {111, 120, ex(cut(up(col("NUMERO_TITULO"))))},                       // X(10), cut, upper
      {121, 126, nine(col("DATA_VENCIMENTO"))},                            // 9(6)
      {127, 139, nine(col("VALOR"))},                                      // 9(13)
      {140, 142, when([](Context& ctx) { return through_itau(ctx) || title_at_bradesco(ctx); },
                      delivered(col("CODIGO_BANCO")), lit("246"))},
      {143, 147, lit("00000")},
      {148, 149, lit("01")},
      {150, 150, rule([](Context& ctx, int, std::string& out) {
                   static const int aceite = column_id("ACEITE_COBRANCA");
                   out.push_back(ctx.text(aceite) == "S" ? 'A' : 'N');
                 })},
      {151, 156, nine(col("DATA_EMISSAO"))},                               // 9(6)
      {157, 158, lit("00")},
      {159, 160, lit("00")},
      {161, 173, nine(col("VALOR_MORA_DIARIA"))},                          // 9(13)
      {174, 179, nine(col("DATA_DESCONTO"))},                              // 9(6)
      {180, 192, nine(col("VALOR_DESCONTO"))},                             // 9(13)
      {193, 205, zeros()},
      {206, 218, nine(col("VALOR_ABATIMENTO"))},                           // 9(13)
      {219, 220, nine(col("TIPO_INSCRICAO_CLIENTE"))},                     // 9(2)
      {221, 234, nine(col("CPF_CNPJ_CLIENTE"))},                           // 9(14)
      {235, 264, name_field("RAZAO_SOCIAL_CLIENTE")},                      // X(30), cut, upper, plain
      {265, 274, blanks()},
      {275, 314, name_field("ENDERECO_CLIENTE")},                          // X(40), cut, upper, plain
      {315, 326, name_field("BAIRRO_CLIENTE")},                            // X(12), cut, upper, plain
      {327, 334, nine(col("CEP_CLIENTE"))},                                // 9(8)
      {335, 349, name_field("CIDADE_CLIENTE")},                            // X(15), cut, upper, plain
      {350, 351, name_field("UF_CLIENTE")},                                // X(2), cut, upper, plain
      {352, 381, when(prints_guarantor, plain(A(up(col("SACADOR_AVALISTA")))), blanks())},  // upper, X(30) fmt-cut, plain
      {382, 391, blanks()},
      {392, 393, nine(col("DIAS_PROTESTO"))},                              // 9(2)
      {394, 394, when(through_itau, lit("1"), nine(col("MOEDA")))},         // 9(1)
      {395, 400, nine(col("SEQUENCIAL_LINHA"))},                           // 9(6)
  }};
  return r;
}

const Record& abc_trailer() {
  static const Record r{"abc brasil trailer", 400, {
      {  1,   1, lit("9")},
      {  2, 394, blanks()},
      {395, 400, nine(col("TOTAL_LINHAS"))},                               // 9(6)
  }};
  return r;
}

const Record& counted_trailer() {
  static const Record r = abc_trailer().with("abc brasil v2 and pine trailer", {
      {395, 400, nine(record_number())},                                   // 9(6)
  });
  return r;
}

// ---- ABC Brasil v2 ----

const Record& abc_v2_detail() {
  static const Record r = abc_detail().with("abc brasil v2 detail", {
      //from  to  content                                                   format
      { 63,  73, abc_bank_number(lit("00000000000"))},
      { 74,  86, when(through_itau, nine(copy(up(col("NOSSO_NUMERO")), 8)),                  // 9(13)
                      when(title_at_bradesco, nine(cut(up(col("NOSSO_NUMERO")))),            // 9(13), cut, upper
                           when([](Context& ctx) { return has("NOSSO_NUMERO_BCOCORRESPONDENTE", ctx); },
                                nine(cut(up(col("NOSSO_NUMERO_BCOCORRESPONDENTE")))),        // 9(13), cut, upper
                                blanks())))},
      { 90,  90, when(with_fine, lit("2"), lit("0"))},
      { 91, 103, when(with_fine, nine(cut(up(col("PORCENTAGEM_MULTA_4C")))), zeros())},  // 9(13), cut, upper
      {104, 105, when(with_fine, lit("01"), lit("00"))},
      {140, 142, nine(col("CODIGO_BANCO"))},                               // 9(3)
      {157, 158, nine(col("INSTRUCAO_1"))},                                // 9(2)
      {159, 160, nine(col("INSTRUCAO_2"))},                                // 9(2)
      {395, 400, nine(record_number())},                                   // 9(6)
  });
  return r;
}

// The drawer/guarantor's address (type 5).
const Record& abc_v2_address() {
  static const Record r{"abc brasil v2 address record", 400, {
      //from  to  content                                                   format
      {  1,   1, lit("5")},
      {  2, 121, blanks()},
      {122, 123, nine(cut(col("TIPO_INSCRICAO_EMPRESA")))},                // 9(2), cut
      {124, 137, nine(cut(col("INSCRICAO_EMPRESA")))},                     // 9(14), cut
      {138, 177, name_field("LOGRADOURO_SACADOR")},                        // X(40), cut, upper, plain
      {178, 189, name_field("BAIRRO_SACADOR")},                            // X(12), cut, upper, plain
      {190, 197, nine(plain(cut(col("CEP_SACADOR"))))},                    // cut to 8, plain, 9(8)
      {198, 212, name_field("CIDADE_SACADOR")},                            // X(15), cut, upper, plain
      {213, 214, name_field("ESTADO_SACADOR")},                            // X(2), cut, upper, plain
      {215, 394, blanks()},
      {395, 400, nine(record_number())},                                   // 9(6)
  }};
  return r;
}

// The invoice of the title (type 4), as ABC Brasil v2 writes it.
const Record& abc_v2_invoice() {
  static const Record r{"abc brasil v2 invoice record", 400, {
      //from  to  content                                                   format
      {  1,   1, lit("4")},
      {  2,  16, ex(cut(col("NOTA_SAIDA")))},                              // X(15), cut
      { 17,  29, nine(col("VALOR_TOTAL_NOTA_FORMATADO"))},                 // 9(13)
      { 30,  37, ex(cut(col("DATA_EMISSAO_NOTA")))},                       // X(8), cut
      { 38,  81, ex(col("CHAVE_ACESSO_NFE"))},                             // X(44)
      { 82,  96, blanks()},
      { 97, 109, lit("0000000000000")},
      {110, 117, zeros()},
      {118, 161, zeros()},
      {162, 176, blanks()},
      {177, 189, lit("0000000000000")},
      {190, 197, zeros()},
      {198, 241, zeros()},
      {242, 394, blanks()},
      {395, 400, nine(record_number())},                                   // 9(6)
  }};
  return r;
}

// ---- Pine ----

const Record& pine_header() {
  static const Record r = abc_header().with("pine header", {
      //from  to  content                                                   format
      { 27,  34, rule([](Context& ctx, int w, std::string& out) {           // 9(8)
                   static const int codigo = column_id("CODIGO_EMPRESA_BANCO");
                   static const int identificacao = column_id("IDENTIFICACAO_EMPRESA_COBRANCA");
                   const std::string_view c = ctx.text(codigo);
                   append_pad_left_zeros(out, trim(c).empty() ? ctx.text(identificacao) : c, w);
                 })},
      { 35,  46, blanks()},
      { 77,  79, lit("643")},
      { 80,  94, lit("PINE S/A       ")},
  });
  return r;
}

const Record& pine_detail() {
  static const Record r = abc_detail().with("pine detail", {
      //from  to  content                                                   format
      {  4,  17, ex(col("INSCRICAO_EMPRESA"))},                            // X(14)
      { 18,  37, ex(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},               // X(20)
      { 63,  73, nine(cut(up(col("NOSSO_NUMERO"))))},                      // 9(11), cut, upper
      { 74,  89, blanks()},
      { 90,  90, when(with_fine, lit("2"), lit("0"))},
      // The rate with four decimals fills its 13 positions (a null rate must not narrow the
      // record).
      { 91, 103, nine(col("PORCENTAGEM_MULTA_4C"))},                       // 9(13)
      {104, 105, when(with_fine, lit("01"), lit("00"))},
      {108, 108, ex(cut(col("CARTEIRA_IMPRESSAO")))},                      // X(1), cut
      {109, 110, nine(cut(col("CODIGO_INSTRUCAO_COBRANCA")))},             // 9(2), cut
      {111, 120, nine(col("NUMERO_TITULO"))},                              // 9(10)
      {140, 142, delivered(col("CODIGO_BANCO"))},
      {143, 146, lit("0000")},
      {147, 147, lit("0")},
      {150, 150, rule([](Context& ctx, int, std::string& out) {
                   static const int aceite = column_id("ACEITE_COBRANCA");
                   const std::string_view a = ctx.text(aceite);
                   out.push_back(!a.empty() && (a[0] == 'S' || a[0] == 's') ? 'A' : 'N');
                 })},
      {157, 158, nine(col("INSTRUCAO_1"))},                                // 9(2)
      {159, 160, nine(col("INSTRUCAO_2"))},                                // 9(2)
      {352, 381, when(prints_guarantor, name_field("SACADOR_AVALISTA"), blanks())},  // X(30), cut, upper, plain
      {394, 394, lit("0")},
      {395, 400, nine(record_number())},                                   // 9(6)
  });
  return r;
}

const Record& pine_invoice() {
  static const Record r = abc_v2_invoice().with("pine invoice record", {
      {110, 117, blanks()},
      {118, 161, blanks()},
      {190, 197, blanks()},
      {198, 241, blanks()},
  });
  return r;
}

const bool registered = register_records(
    "abc brasil, pine",
    {abc_header, abc_detail, abc_trailer, counted_trailer, abc_v2_detail, abc_v2_address,
     abc_v2_invoice, pine_header, pine_detail, pine_invoice});

// The remittance's bank, from the dataset parameter, as digits without leading zeros.
std::string remittance_bank(const Dataset& rows) {
  const auto p = rows.param("CODIGO_BANCO");
  if (!p) return {};
  const std::string_view t = trim(*p);
  const auto d = Decimal::parse(t);
  if (!d) return std::string(t);
  return d->to_string();
}

bool accept(Generation& g, std::string_view bank) {
  return accept_layout(g, "Layout \"CNAB240\" não disponível para o Banco " + std::string(bank) + ".",
                       "Layout não disponível para o Banco " + std::string(bank) + ".");
}

}  // namespace

void write_abc_brasil(RemittanceRequest& request, Session&) {
  Generation g(request);
  if (!accept(g, "ABC Brasil")) return;
  g.ctx.set_value("remittance bank", remittance_bank(g.rows));
  g.write(abc_header());
  for (; !g.rows.eof(); g.rows.next()) g.write(abc_detail());
  g.rows.first();
  g.write(abc_trailer());
  g.close();
}

void write_abc_brasilv2(RemittanceRequest& request, Session&) {
  static const int nota = column_id("NOTA_SAIDA");
  Generation g(request);
  if (!accept(g, "ABC Brasil")) return;
  g.ctx.set_value("remittance bank", remittance_bank(g.rows));
  g.write(abc_header());
  for (; !g.rows.eof(); g.rows.next()) {
    g.write(abc_v2_detail());
    if (prints_guarantor(g.ctx)) g.write(abc_v2_address());
    if (!g.ctx.is_null(nota)) g.write(abc_v2_invoice());
  }
  g.rows.first();
  g.write(counted_trailer());
  g.close();
}

void write_pine(RemittanceRequest& request, Session&) {
  static const int nota = column_id("NOTA_SAIDA");
  Generation g(request);
  if (!accept(g, "Pine S/A")) return;
  g.write(pine_header());
  for (; !g.rows.eof(); g.rows.next()) {
    g.write(pine_detail());
    if (!g.ctx.is_null(nota)) g.write(pine_invoice());
  }
  g.rows.first();
  g.write(counted_trailer());
  g.close();
}

}  // namespace cobranca::remessa::pine_abc
