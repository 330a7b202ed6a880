// FEBRABAN CNAB 240 remittance: file header, one batch (batch header, segments P, Q and R per
// title, batch trailer) and file trailer, every record 240 columns. The field choices follow
// Banco do Brasil (bank 1) and Sicoob (bank 756); Itaú (bank 341) has its own forms of some
// fields. Each bank's records are the common table plus its differences.
//
// The company's account block (20 columns, in the file header, the batch header and segment P)
// depends on the layout index: index 1 sends the 20-digit collection identification, index 0
// the branch and account.
#include "remessa/cnab240/cnab240.h"

#include <functional>
#include <string>

#include "remessa/cnab240/notation.h"
#include "remessa/layout/generation.h"

namespace cobranca::remessa::cnab240 {

using namespace layout;

namespace {

// ---- conditions ----

bool layout_index_is(Context& ctx, int index) { return ctx.value("layout_index") == std::to_string(index); }

// A condition on a column read as a number: above zero.
std::function<bool(Context&)> positive(std::string_view column) {
  const int id = col(column).column_id();
  return [id](Context& ctx) { return ctx.number(id) > Decimal(0); };
}

// A condition on a column read as an integer: equal to v.
std::function<bool(Context&)> integer_is(std::string_view column, std::int64_t v) {
  const int id = col(column).column_id();
  return [id, v](Context& ctx) { return ctx.integer(id) == v; };
}

Expr spaces(int n) { return lit(std::string(static_cast<std::size_t>(n), ' ')); }

// ---- blocks shared by several records ----

// Index 1: the 20-digit collection identification. Index 0: agency with digit, account with
// digit, then the closing column ("0" in the file header, a blank elsewhere).
Expr account_block(const char* closing) {
  return when([](Context& ctx) { return layout_index_is(ctx, 1); },
              nine(col("IDENTIFICACAO_EMPRESA_COBRANCA"), 20),
              concat({nine(copy(col("PREFIXO_AGENCIA"), 5), 5),
                      ex(up(copy(col("DIGITO_AGENCIA"), 1)), 1),
                      nine(copy(col("CONTA_CORRENTE"), 12), 12),
                      ex(copy(col("DIGITO_CONTA_CORRENTE"), 1), 1),
                      lit(closing)}));
}

// Itaú: "0", agency 9(4), blank, seven zeros, account 9(5), blank, closing column.
Expr account_block_341(const char* closing) {
  return when([](Context& ctx) { return layout_index_is(ctx, 1); },
              nine(col("IDENTIFICACAO_EMPRESA_COBRANCA"), 20),
              concat({lit("0"),
                      nine(copy(col("PREFIXO_AGENCIA"), 4), 4),
                      lit(" "),
                      lit("0000000"),
                      nine(copy(col("CONTA_CORRENTE"), 5), 5),
                      lit(" "),
                      lit(closing)}));
}

// Positions 9-13 of the segments: 1, 2, 3 for the first title, 4, 5, 6 for the second... The
// running number counts the batch's records, the batch header being the first.
Expr segment_number() {
  return nine(rule([](Context& ctx, int, std::string& out) { out.append(std::to_string(ctx.record_number - 1)); }));
}

// Positions 1-17 of segments P, Q and R.
std::vector<FieldDef> segment_start(const char* letter, std::vector<FieldDef> rest) {
  std::vector<FieldDef> f = {
      //from  to  content
      {  1,   3, nine(cut(col("CODIGO_BANCO_REMESSA")))},
      {  4,   7, lit("0001")},
      {  8,   8, lit("3")},
      {  9,  13, segment_number()},
      { 14,  14, lit(letter)},
      { 15,  15, blanks()},
      { 16,  17, nine(col("CODIGO_INSTRUCAO_COBRANCA"))},
  };
  f.insert(f.end(), rest.begin(), rest.end());
  return f;
}

// ---- file header ----

const Record& file_header() {
  static const Record r{"cnab240 file header", 240, {
      //from  to  content
      {  1,   3, nine(cut(col("CODIGO_BANCO_REMESSA")))},
      {  4,   7, lit("0000")},
      {  8,   8, lit("0")},
      {  9,  17, blanks()},
      { 18,  18, second_char("TIPO_INSCRICAO_EMPRESA")},
      { 19,  32, nine(col("INSCRICAO_EMPRESA"))},
      { 33,  52, ex(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},
      { 53,  72, account_block("0")},
      { 73, 102, plain(ex(up(cut(col("NOME_EMPRESA")))))},
      {103, 132, plain(ex(up(cut(col("NOME_BANCO_REMESSA")))))},
      {133, 142, blanks()},
      {143, 143, lit("1")},
      {144, 157, nine(col("DATA_HORA_REMESSA_240"))},
      {158, 163, nine(col("NUMERO_REMESSA"))},
      {164, 166, nine(col("VERSAO_LEIAUTE_ARQUIVO"))},
      {167, 171, nine(col("DENSIDADE_GRAVACAO"))},
      {172, 240, blanks()},
  }};
  return r;
}

const Record& file_header_756() {
  static const Record r = file_header().with("cnab240 file header, bank 756", {
      { 33,  52, blanks()},
  });
  return r;
}

const Record& file_header_341() {
  static const Record r = file_header().with("cnab240 file header, bank 341", {
      { 33,  52, blanks()},
      { 53,  72, account_block_341("0")},
      {172, 225, blanks()},
      {226, 228, lit("000")},
      {229, 240, blanks()},
  });
  return r;
}

// ---- batch header ----

const Record& batch_header() {
  static const Record r{"cnab240 batch header", 240, {
      //from  to  content
      {  1,   3, nine(cut(col("CODIGO_BANCO_REMESSA")))},
      {  4,   7, lit("0001")},
      {  8,   8, lit("1")},
      {  9,   9, lit("R")},
      { 10,  11, lit("01")},
      { 12,  13, blanks()},
      { 14,  16, nine(col("VERSAO_LEIAUTE_LOTE"))},
      { 17,  17, blanks()},
      { 18,  18, second_char("TIPO_INSCRICAO_EMPRESA")},
      { 19,  33, nine(col("INSCRICAO_EMPRESA"))},
      { 34,  53, ex(col("IDENTIFICACAO_EMPRESA_COBRANCA"))},
      { 54,  73, account_block(" ")},
      { 74, 103, plain(ex(up(cut(col("NOME_EMPRESA")))))},
      {104, 143, blanks()},  // message 1
      {144, 183, blanks()},  // message 2
      {184, 191, nine(col("NUMERO_REMESSA"))},
      {192, 199, nine(col("DATA_REMESSA_240"))},
      {200, 207, lit("00000000")},
      {208, 240, blanks()},
  }};
  return r;
}

const Record& batch_header_756() {
  static const Record r = batch_header().with("cnab240 batch header, bank 756", {
      { 34,  53, blanks()},
  });
  return r;
}

const Record& batch_header_341() {
  static const Record r = batch_header().with("cnab240 batch header, bank 341", {
      { 12,  13, lit("00")},
      { 34,  53, blanks()},
      { 54,  73, account_block_341(" ")},
  });
  return r;
}

// ---- segment P ----

// Common form: the title number block (38-57) is blank for a bank without one.
const Record& segment_p() {
  static const Record r{"cnab240 segment P", 240, segment_start("P", {
      //from  to  content
      { 18,  37, account_block(" ")},
      { 38,  57, blanks()},  // title number block
      { 58,  58, nine(copy(trimmed(col("CARTEIRA_IMPRESSAO")), 1))},
      { 59,  59, lit("0")},
      { 60,  60, blanks()},
      { 61,  61, when(integer_is("IMPRIME_BOLETO", 0), lit("1"), lit("2"))},
      { 62,  62, when(integer_is("IMPRIME_BOLETO", 0), lit("1"), lit("2"))},
      { 63,  77, ex(up(cut(col("NUMERO_TITULO"))))},
      { 78,  85, nine(col("DATA_VENCIMENTO_240"))},
      { 86, 100, nine(col("VALOR"))},
      {101, 105, lit("00000")},
      {106, 106, blanks()},
      {107, 108, lit("02")},
      {109, 109, rule([](Context& ctx, int, std::string& out) {
                   static const int aceite = col("ACEITE_COBRANCA").column_id();
                   const std::string_view a = ctx.text(aceite);
                   out.push_back(!a.empty() && ascii_upper(a[0]) == 'S' ? 'A' : 'N');
                 })},
      {110, 117, nine(col("DATA_EMISSAO_240"))},
      {118, 118, when(positive("PORCENTAGEM_MORA_DIARIA"), lit("2"), lit("0"))},
      {119, 126, nine(col("DATA_VENCIMENTO_240"))},
      {127, 141, nine(col("PORCENTAGEM_MORA_MES"))},
      {142, 142, when(positive("VALOR_DESCONTO"), lit("1"), lit("0"))},
      {143, 150, nine(col("DATA_DESCONTO_240"))},
      {151, 165, nine(col("VALOR_DESCONTO"))},
      {166, 180, lit("000000000000000")},
      {181, 195, nine(col("VALOR_ABATIMENTO"))},
      {196, 220, ex(up(cut(col("SEU_NUMERO"))))},
      {221, 223, when(positive("DIAS_PROTESTO"),
                      concat({lit("2"), nine(col("DIAS_PROTESTO"), 2)}), lit("300"))},
      {224, 224, lit("0")},
      {225, 227, blanks()},
      {228, 229, nine(col("MOEDA"))},
      {230, 239, lit("0000000000")},
      {240, 240, blanks()},
  })};
  return r;
}

// Banco do Brasil: the bank number, for layout index 0 only.
const Record& segment_p_1() {
  static const Record r = segment_p().with("cnab240 segment P, bank 1", {
      { 38,  57, when([](Context& ctx) { return layout_index_is(ctx, 0); },
                      ex(up(copy(col("NOSSO_NUMERO"), 17))), blanks())},
  });
  return r;
}

// Sicoob: bank number 9(10), parcel "01", modality ("03" pledged collection, else "01"),
// form "4", five blanks.
const Record& segment_p_756() {
  static const Record r = segment_p().with("cnab240 segment P, bank 756", {
      { 38,  57, concat({nine(up(copy(col("NOSSO_NUMERO"), 10)), 10),
                         lit("01"),
                         when(integer_is("TIPO_COBRANCA", 1), lit("03"), lit("01")),
                         lit("4"),
                         spaces(5)})},
  });
  return r;
}

const Record& segment_p_341() {
  static const Record r = segment_p().with("cnab240 segment P, bank 341", {
      { 18,  37, account_block_341(" ")},
      { 58,  62, lit("00000")},
      { 63,  77, concat({ex(up(copy(col("NUMERO_TITULO"), 10)), 10), spaces(5)})},
      {118, 118, lit("0")},
      {127, 141, nine(col("VALOR_MORA_DIARIA"))},
      {142, 142, lit("0")},
      {225, 240, concat({spaces(2), lit("0000000000000"), spaces(1)})},
  });
  return r;
}

// ---- segment Q ----


const Record& segment_q() {
  static const Record r{"cnab240 segment Q", 240, segment_start("Q", {
      //from  to  content
      { 18,  18, second_char("TIPO_INSCRICAO_CLIENTE")},
      { 19,  33, nine(col("CPF_CNPJ_CLIENTE"))},
      { 34,  73, plain(ex(up(cut(col("RAZAO_SOCIAL_CLIENTE")))))},
      { 74, 113, plain(ex(up(cut(col("ENDERECO_CLIENTE")))))},
      {114, 128, plain(ex(up(cut(col("BAIRRO_CLIENTE")))))},
      {129, 136, nine(col("CEP_CLIENTE"))},
      {137, 151, plain(ex(up(cut(col("CIDADE_CLIENTE")))))},
      {152, 153, plain(ex(up(cut(col("UF_CLIENTE")))))},
      {154, 154, when(integer_is("IMPRIME_SACADOR_AVALISTA", 1), second_char("TIPO_INSCRICAO_SAC_AVAL_240"), blanks())},
      {155, 169, when(integer_is("IMPRIME_SACADOR_AVALISTA", 1), nine(col("CPF_CNPJ_AVALISTA")), blanks())},
      {170, 209, when(integer_is("IMPRIME_SACADOR_AVALISTA", 1), plain(A(up(col("SACADOR_AVALISTA")))), blanks())},
      {210, 212, nine(col("BANCO_CORRESPONDENTE"))},
      {213, 232, nine(up(cut(col("NOSSO_NUMERO_BCOCORRESPONDENTE"))))},
      {233, 240, blanks()},
  })};
  return r;
}

const Record& segment_q_341() {
  static const Record r = segment_q().with("cnab240 segment Q, bank 341", {
      { 34,  73, concat({plain(ex(up(copy(col("RAZAO_SOCIAL_CLIENTE"), 30)), 30)), spaces(10)})},
      {210, 240, concat({lit("000"), spaces(28)})},
  });
  return r;
}

// ---- segment R ----

const Record& segment_r() {
  static const Record r{"cnab240 segment R", 240, segment_start("R", {
      //from  to  content
      { 18,  18, lit("0")},
      { 19,  26, lit("00000000")},
      { 27,  41, lit("000000000000000")},
      { 42,  42, lit("0")},
      { 43,  50, lit("00000000")},
      { 51,  65, lit("000000000000000")},
      { 66,  66, when(positive("PORCENTAGEM_MULTA"), lit("2"), lit("0"))},
      { 67,  74, nine(col("DATA_VENCIMENTO_240"))},
      { 75,  89, delivered(col("PORCENTAGEM_MULTA_2C"))},
      { 90, 199, blanks()},
      {200, 207, lit("00000000")},
      {208, 210, lit("000")},
      {211, 215, lit("00000")},
      {216, 216, blanks()},
      {217, 228, lit("000000000000")},
      {229, 230, blanks()},
      {231, 231, lit("0")},
      {232, 240, blanks()},
  })};
  return r;
}

// ---- batch trailer ----

// Records in the batch: the batch header, three segments per title and this trailer.
Expr batch_count() {
  return nine(rule([](Context& ctx, int, std::string& out) { out.append(std::to_string(ctx.record_number)); }));
}

const Record& batch_trailer() {
  static const Record r{"cnab240 batch trailer", 240, {
      //from  to  content
      {  1,   3, nine(cut(col("CODIGO_BANCO_REMESSA")))},
      {  4,   7, lit("0001")},
      {  8,   8, lit("5")},
      {  9,  17, blanks()},
      { 18,  23, batch_count()},
      { 24,  29, delivered(col("QTDE_COBRANCA_SIMPLES"))},
      { 30,  46, delivered(col("VALOR_COBRANCA_SIMPLES"))},
      { 47,  52, delivered(col("QTDE_COBRANCA_VINCULADA"))},
      { 53,  69, delivered(col("VALOR_COBRANCA_VINCULADA"))},
      { 70,  75, delivered(col("QTDE_COBRANCA_CAUCIONADA"))},
      { 76,  92, delivered(col("VALOR_COBRANCA_CAUCIONADA"))},
      { 93,  98, delivered(col("QTDE_COBRANCA_DESCONTADA"))},
      { 99, 115, delivered(col("VALOR_COBRANCA_DESCONTADA"))},
      {116, 240, blanks()},
  }};
  return r;
}

const Record& batch_trailer_1() {
  static const Record r = batch_trailer().with("cnab240 batch trailer, bank 1", {
      { 24, 240, blanks()},
  });
  return r;
}

const Record& batch_trailer_341() {
  static const Record r = batch_trailer().with("cnab240 batch trailer, bank 341", {
      { 70, 115, zeros()},
  });
  return r;
}

// ---- file trailer ----

const Record& file_trailer() {
  static const Record r{"cnab240 file trailer", 240, {
      //from  to  content
      {  1,   3, nine(cut(col("CODIGO_BANCO_REMESSA")))},
      {  4,   7, lit("9999")},
      {  8,   8, lit("9")},
      {  9,  17, blanks()},
      { 18,  23, lit("000001")},
      // Records in the file: the batch's records plus the file header and trailer.
      { 24,  29, nine(rule([](Context& ctx, int, std::string& out) { out.append(std::to_string(ctx.record_number + 2)); }))},
      { 30,  35, lit("000000")},
      { 36, 240, blanks()},
  }};
  return r;
}

// ---- Sicoob's own CNAB 240 (the sicoob export, layout index 0) ----
//
// The bank 756 records with Sicoob's differences: "756" in positions 1-3 of every record; the
// guarantor as the company when TIPO_CNPJ_REMESSA is "S"; the bank's name, versions and
// density fixed; interest and fine dates from DATA_MULTA_240; the batch trailer counts the
// segments only.

bool guarantor_as_company(Context& ctx) {
  static const int id = col("TIPO_CNPJ_REMESSA").column_id();
  return ctx.text(id) == "S";
}

// Registration kind and number of the company, or of the guarantor when it stands for it.
Expr sicoob_registration(int width) {
  return when(guarantor_as_company,
              concat({second_char("TIPO_INSCRICAO_SACADOR3"), nine(col("INSCRICAO_EMPRESA_SACADOR"), width)}),
              concat({second_char("TIPO_INSCRICAO_EMPRESA"), nine(col("INSCRICAO_EMPRESA"), width)}));
}

Expr sicoob_company_name() {
  return when(guarantor_as_company, plain(ex(up(cut(col("SACADOR_AVALISTA"))))),
              plain(ex(up(cut(col("NOME_EMPRESA"))))));  // X(30), cut, upper, plain
}

const Record& sicoob_file_header() {
  static const Record r = file_header_756().with("cnab240 file header, sicoob", {
      {  1,   3, lit("756")},
      { 18,  32, sicoob_registration(14)},
      { 73, 102, sicoob_company_name()},
      {103, 132, ex(lit("SICOOB"))},                                    // X(30)
      {164, 166, lit("081")},
      {167, 171, lit("00000")},
  });
  return r;
}

const Record& sicoob_batch_header() {
  static const Record r = batch_header_756().with("cnab240 batch header, sicoob", {
      {  1,   3, lit("756")},
      { 14,  16, lit("040")},
      { 18,  33, sicoob_registration(15)},
      { 74, 103, sicoob_company_name()},
  });
  return r;
}

const Record& sicoob_segment_p() {
  static const Record r = segment_p_756().with("cnab240 segment P, sicoob", {
      {  1,   3, lit("756")},
      { 58,  58, nine(trimmed(col("CARTEIRA_IMPRESSAO")))},             // whole wallet, 9(1)
      {119, 126, when(positive("PORCENTAGEM_MORA_MES"), nine(col("DATA_MULTA_240")), lit("00000000"))},
      {127, 141, nine(col("PORCENTAGEM_MORA_MES"))},                    // 9(15)
  });
  return r;
}

const Record& sicoob_segment_q() {
  static const Record r = segment_q().with("cnab240 segment Q, sicoob", {
      {  1,   3, lit("756")},
      {213, 232, when([](Context& ctx) {
                        static const int id = col("NOSSO_NUMERO_BCOCORRESPONDENTE").column_id();
                        return !ctx.text(id).empty();
                      },
                      nine(up(cut(col("NOSSO_NUMERO_BCOCORRESPONDENTE")))), blanks())},  // 9(20)
  });
  return r;
}

const Record& sicoob_segment_r() {
  static const Record r = segment_r().with("cnab240 segment R, sicoob", {
      {  1,   3, lit("756")},
      { 66,  74, when(positive("PORCENTAGEM_MULTA"), concat({lit("2"), nine(col("DATA_MULTA_240"), 8)}),
                      lit("000000000"))},
  });
  return r;
}

const Record& sicoob_batch_trailer() {
  static const Record r = batch_trailer().with("cnab240 batch trailer, sicoob", {
      {  1,   3, lit("756")},
      // Three segments per title: the batch's records without its header and trailer.
      { 18,  23, nine(rule([](Context& ctx, int, std::string& out) { out.append(std::to_string(ctx.record_number - 2)); }))},
  });
  return r;
}

const Record& sicoob_file_trailer() {
  static const Record r = file_trailer().with("cnab240 file trailer, sicoob", {
      {  1,   3, lit("756")},
  });
  return r;
}

const bool registered = register_records("cnab240", {
    file_header, file_header_756, file_header_341,
    batch_header, batch_header_756, batch_header_341,
    segment_p, segment_p_1, segment_p_756, segment_p_341,
    segment_q, segment_q_341, segment_r,
    batch_trailer, batch_trailer_1, batch_trailer_341,
    file_trailer,
    sicoob_file_header, sicoob_batch_header, sicoob_segment_p, sicoob_segment_q,
    sicoob_segment_r, sicoob_batch_trailer, sicoob_file_trailer,
});

}  // namespace

const Cnab240Records& cnab240_records(std::int64_t bank) {
  static const Cnab240Records bb{&file_header(), &batch_header(), &segment_p_1(), &segment_q(),
                                 &segment_r(), &batch_trailer_1(), &file_trailer()};
  static const Cnab240Records sicoob{&file_header_756(), &batch_header_756(), &segment_p_756(), &segment_q(),
                                     &segment_r(), &batch_trailer(), &file_trailer()};
  static const Cnab240Records itau{&file_header_341(), &batch_header_341(), &segment_p_341(), &segment_q_341(),
                                   &segment_r(), &batch_trailer_341(), &file_trailer()};
  static const Cnab240Records other{&file_header(), &batch_header(), &segment_p(), &segment_q(),
                                    &segment_r(), &batch_trailer(), &file_trailer()};
  switch (bank) {
    case 1: return bb;
    case 756: return sicoob;
    case 341: return itau;
    default: return other;
  }
}

const Cnab240Records& sicoob_records() {
  static const Cnab240Records sicoob{&sicoob_file_header(), &sicoob_batch_header(), &sicoob_segment_p(),
                                     &sicoob_segment_q(), &sicoob_segment_r(), &sicoob_batch_trailer(),
                                     &sicoob_file_trailer()};
  return sicoob;
}

void write_file(Generation& g, const Cnab240Records& r, int layout_index) {
  (void)registered;
  g.ctx.set_value("layout_index", std::to_string(layout_index));
  g.write_unnumbered(*r.file_header);
  g.write(*r.batch_header);  // the batch count starts at 1
  for (; !g.rows.eof(); g.rows.next()) {
    g.write(*r.segment_p);
    g.write(*r.segment_q);
    g.write(*r.segment_r);
  }
  g.rows.first();
  g.write(*r.batch_trailer);
  g.write_unnumbered(*r.file_trailer);
}

void write(RemittanceRequest& request, Session&) {
  static const int banco_remessa = col("CODIGO_BANCO_REMESSA").column_id();
  Generation g(request);
  const int index = g.layout_index();
  if (index != kLayoutCnab240Febraban && index != kLayoutCnab400) {
    g.refuse("Layout não disponível para o Banco informado.");
    return g.close();
  }
  // The remittance's bank is the same on every row; the first row's chooses the records.
  write_file(g, cnab240_records(g.ctx.integer(banco_remessa)), index);
  g.close();
}

}  // namespace cobranca::remessa::cnab240
