// Each bank's boleto rule, side by side: the columns it reads and their widths, the campo livre
// (barcode positions 20-44), the nosso-número check digit, and the numbers printed in the
// "Agência/Código do beneficiário" and "Nosso número" cells. Then the bank table and compute().
#include <algorithm>
#include <array>
#include <cstring>

#include "boleto/boleto.h"

namespace cobranca::boleto {

namespace {

// ---- Reading the title's code columns ----------------------------------------------------------

using Opt = std::optional<std::string>;

bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The digits of a code column, zero-filled on the left to width; a longer value is refused, never
// cut.
std::string code(const Opt& value, std::string_view column, std::size_t width) {
  if (!value) throw BoletoError(std::string(column), "missing (this bank's boleto needs it)");
  const std::string& v = *value;
  if (!all_digits(v)) throw BoletoError(std::string(column), "'" + v + "' is not a digit text");
  if (v.size() > width)
    throw BoletoError(std::string(column), "'" + v + "' has " + std::to_string(v.size()) + " digits, more than the " +
                                               std::to_string(width) + " of its field");
  std::string out(width, '0');
  v.copy(out.data() + (width - v.size()), v.size());
  return out;
}

// The same with a default for an absent column.
std::string code_or(const Opt& value, std::string_view column, std::size_t width, std::string_view fallback) {
  if (!value) return std::string(fallback);
  return code(value, column, width);
}

// An optional printed check digit: one digit or letter as given ("" when absent).
std::string printed_dv(const Opt& value, std::string_view column) {
  if (!value) return {};
  if (value->size() > 2 || !std::all_of(value->begin(), value->end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      }))
    throw BoletoError(std::string(column), "'" + *value + "' is not a check digit");
  return *value;
}

std::string with_dv(std::string number, const std::string& dv) {
  if (!dv.empty()) number.append("-").append(dv);
  return number;
}

char digit(int d) { return static_cast<char>('0' + d); }

// Digit texts joined in one allocation: cat(ag, carteira, nn, "0").
inline std::size_t piece_size(std::string_view s) { return s.size(); }
inline std::size_t piece_size(char) { return 1; }
inline void append_piece(std::string& out, std::string_view s) { out.append(s); }
inline void append_piece(std::string& out, char c) { out.push_back(c); }
template <class... Parts>
std::string cat(const Parts&... parts) {
  std::string out;
  out.reserve((piece_size(parts) + ...));
  (append_piece(out, parts), ...);
  return out;
}

// ---- Check-digit variants ----------------------------------------------------------------------

// m11 over weights 2..9 from the right; 11 - r, and 0 where that gives 10 or 11.
int m11_2_9_zero(std::string_view s) {
  const int r = weighted_sum(s, 2, 9) % 11;
  return r <= 1 ? 0 : 11 - r;
}

// The "duplo dígito": D1 = mod10; r = m11[2-7] of the digits + D1; while r is 1, D1 goes up by
// one (mod 10). D2 = 0 when r is 0, else 11 - r.
std::string duplo_digito(std::string_view s) {
  std::string x(s);
  int d1 = mod10(s);
  for (int guard = 0; guard < 10; ++guard) {
    x.resize(s.size());
    x.push_back(digit(d1));
    const int r = weighted_sum(x, 2, 7) % 11;
    if (r == 1) {
      d1 = (d1 + 1) % 10;
      continue;
    }
    return {digit(d1), digit(r == 0 ? 0 : 11 - r)};
  }
  throw BoletoError("", "no duplo dígito for " + std::string(s));
}

// ---- The rules ---------------------------------------------------------------------------------

struct Input {
  std::string_view bank;  // the request's bank
  const Title& t;
  const Options& options;
  std::int64_t cents;
  std::optional<DateTime> due;
};

// What a bank rule gives; compute() adds the rest.
struct Output {
  std::string campo_livre;  // 25 digits
  std::string nosso_numero_formatado, nosso_numero_dv, agencia_codigo, carteira;
};

// 237 Bradesco (and 320 BIC): Ag(4) + carteira(2) + NN(11) + CC(7) + 0.
// NN DV: m11[2-7] over carteira + NN; r 0 -> 0, r 1 -> P, else 11 - r.
Output bradesco(const Input& in) {
  const auto& t = in.t;
  const std::string ag = code(t.agencia, "AGENCIA", 4), cart = code(t.carteira, "CARTEIRA", 2),
                    nn = code(t.nosso_numero, "NOSSO_NUMERO", 11), cc = code(t.conta, "CONTA", 7);
  const int r = weighted_sum(cat(cart, nn), 2, 7) % 11;
  const std::string dv = r == 0 ? "0" : r == 1 ? "P" : std::string(1, digit(11 - r));
  return {cat(ag, cart, nn, cc, '0'), cat(cart, '/', nn, '-', dv), dv,
          with_dv(ag, printed_dv(t.agencia_dv, "AGENCIA_DV")) + " / " + with_dv(cc, printed_dv(t.conta_dv, "CONTA_DV")),
          cart};
}

// 001 Banco do Brasil, by the convênio's width as written:
//   4: convênio(4) + seq(7) + Ag(4) + CC(8) + carteira(2)   NN = convênio + seq (11), DV m11[9-2] = r, 10 -> X
//   6: convênio(6) + seq(5) + Ag(4) + CC(8) + carteira(2)   the same NN and DV
//   6 with a NN of more than 11 digits: convênio(6) + NN(17, free) + "21"   no DV
//   7: "000000" + convênio(7) + seq(10) + carteira(2)       NN = convênio + seq (17), no DV
Output banco_do_brasil(const Input& in) {
  const auto& t = in.t;
  if (!t.convenio) throw BoletoError("CONVENIO", "missing (this bank's boleto needs it)");
  const std::string& conv = *t.convenio;
  if (!all_digits(conv)) throw BoletoError("CONVENIO", "'" + conv + "' is not a digit text");
  if (conv.size() != 4 && conv.size() != 6 && conv.size() != 7)
    throw BoletoError("CONVENIO", "'" + conv + "' has " + std::to_string(conv.size()) +
                                      " digits: a convênio has 4, 6 or 7");
  const std::string cart = code(t.carteira, "CARTEIRA", 2);
  auto printed_account = [&](const std::string& ag, const std::string& cc) {
    return with_dv(ag, printed_dv(t.agencia_dv, "AGENCIA_DV")) + " / " + with_dv(cc, printed_dv(t.conta_dv, "CONTA_DV"));
  };
  const bool free_number = conv.size() == 6 && t.nosso_numero && t.nosso_numero->size() > 11;
  if (conv.size() == 7 || free_number) {
    const std::string nn = code(t.nosso_numero, "NOSSO_NUMERO", 17);
    if (conv.size() == 7 && nn.compare(0, 7, conv) != 0)
      throw BoletoError("NOSSO_NUMERO", "'" + nn + "' does not begin with the convênio " + conv);
    std::string cl = conv.size() == 7 ? cat("000000", nn, cart) : cat(conv, nn, "21");
    // The account is printed when given; the barcode does not carry it.
    std::string ag_cod;
    if (t.agencia && t.conta) ag_cod = printed_account(code(t.agencia, "AGENCIA", 4), code(t.conta, "CONTA", 8));
    return {std::move(cl), nn, "", std::move(ag_cod), cart};
  }
  const std::string nn = code(t.nosso_numero, "NOSSO_NUMERO", 11);
  if (nn.compare(0, conv.size(), conv) != 0)
    throw BoletoError("NOSSO_NUMERO", "'" + nn + "' does not begin with the convênio " + conv);
  const std::string ag = code(t.agencia, "AGENCIA", 4), cc = code(t.conta, "CONTA", 8);
  const int r = weighted_sum(nn, 9, 2) % 11;
  const std::string dv = r == 10 ? "X" : std::string(1, digit(r));
  return {cat(nn, ag, cc, cart), cat(nn, '-', dv), dv, printed_account(ag, cc), cart};
}

// 341 Itaú: carteira(3) + NN(8) + DAC + Ag(4) + CC(5) + DAC(Ag+CC) + "000".
// The NN's DAC is mod10(Ag + CC + carteira + NN), or mod10(carteira + NN) for the carteiras of
// the setting itau_dac_carteiras.
// The 15-position carteiras: carteira(3) + NN(8) + seu número(7) + código do cliente(5) + DAC + 0,
// the DAC being mod10 of the 23 digits before it.
constexpr std::array<std::string_view, 8> kItauLongCarteiras = {"106", "107", "122", "142",
                                                                 "143", "195", "196", "198"};

Output itau(const Input& in) {
  const auto& t = in.t;
  const std::string ag = code(t.agencia, "AGENCIA", 4), cc = code(t.conta, "CONTA", 5),
                    cart = code(t.carteira, "CARTEIRA", 3), nn = code(t.nosso_numero, "NOSSO_NUMERO", 8);
  const int account_dac = mod10(cat(ag, cc));
  if (t.conta_dv && *t.conta_dv != std::string(1, digit(account_dac)))
    throw BoletoError("CONTA_DV", "'" + *t.conta_dv + "' disagrees with the DAC " + digit(account_dac) +
                                      " of agência " + ag + " and conta " + cc);
  const auto& exceptions = in.options.itau_dac_carteiras;
  const bool short_dac = std::any_of(exceptions.begin(), exceptions.end(), [&](const std::string& c) {
    // A setting of fewer than 3 digits is zero-filled: "12" names carteira 012.
    const std::size_t zeros = c.size() < 3 ? 3 - c.size() : 0;
    return c.size() + zeros == 3 && cart.compare(0, zeros, std::string_view("000", zeros)) == 0 &&
           cart.compare(zeros, std::string::npos, c) == 0;
  });
  const int nn_dac = mod10(short_dac ? cat(cart, nn) : cat(ag, cc, cart, nn));
  std::string cl;
  if (std::find(kItauLongCarteiras.begin(), kItauLongCarteiras.end(), cart) != kItauLongCarteiras.end()) {
    cl = cat(cart, nn, code(t.seu_numero, "SEU_NUMERO", 7), code(t.codigo_cliente, "CODIGO_CLIENTE", 5));
    cl += digit(mod10(cl));
    cl += '0';
  } else {
    cl = cat(cart, nn, digit(nn_dac), ag, cc, digit(account_dac), "000");
  }
  const std::string dv(1, digit(nn_dac));
  return {std::move(cl), cat(cart, '/', nn, '-', dv), dv, cat(ag, '/', cc, '-', digit(account_dac)), ""};
}

// 033 Santander (and 637 Sofisa): "9" + código do beneficiário(7) + NN(12) + DV + IOF(1) +
// carteira(3). NN DV: m11[2-9] over NN(12); 11 - r, 0 where r <= 1.
Output santander(const Input& in) {
  const auto& t = in.t;
  const std::string cod = code(t.codigo_beneficiario, "CODIGO_BENEFICIARIO", 7),
                    nn = code(t.nosso_numero, "NOSSO_NUMERO", 12), iof = code_or(t.iof, "IOF", 1, "0"),
                    cart = code(t.carteira, "CARTEIRA", 3);
  const std::string dv(1, digit(m11_2_9_zero(nn)));
  std::string ag_cod = cod;
  if (t.agencia) ag_cod = with_dv(code(t.agencia, "AGENCIA", 4), printed_dv(t.agencia_dv, "AGENCIA_DV")) + " / " + cod;
  return {cat('9', cod, nn, dv, iof, cart), cat(nn, '-', dv), dv, std::move(ag_cod), cart};
}

// 104 CAIXA (SIGCB): beneficiário(6) + DV, or beneficiário(7) without DV for codes from 1100000;
// then NN[3-5] + NN[1] + NN[6-8] + NN[2] + NN[9-17] + DV of the 24 digits before it.
// NN = 17 digits: 1 registrada or 2 sem registro, then 4 (issued by the beneficiary), then 15.
// Every DV here: m11[2-9], 11 - r, 0 where that is above 9.
Output caixa(const Input& in) {
  const auto& t = in.t;
  if (!t.codigo_beneficiario) throw BoletoError("CODIGO_BENEFICIARIO", "missing (this bank's boleto needs it)");
  const bool seven = t.codigo_beneficiario->size() == 7;
  const std::string cod = code(t.codigo_beneficiario, "CODIGO_BENEFICIARIO", seven ? 7 : 6);
  if (seven && cod < "1100000")
    throw BoletoError("CODIGO_BENEFICIARIO", "'" + cod + "': a 7-digit code is 1100000 or more (6-digit codes carry a DV)");
  const char cod_dv = digit(m11_2_9_zero(cod));
  if (t.codigo_beneficiario_dv && *t.codigo_beneficiario_dv != std::string(1, cod_dv))
    throw BoletoError("CODIGO_BENEFICIARIO_DV", "'" + *t.codigo_beneficiario_dv + "' disagrees with the DV " + cod_dv +
                                                    " of the code " + cod);
  const std::string nn = code(t.nosso_numero, "NOSSO_NUMERO", 17);
  if ((nn[0] != '1' && nn[0] != '2') || nn[1] != '4')
    throw BoletoError("NOSSO_NUMERO", "'" + nn + "' must begin with 14 (registrada) or 24 (sem registro)");
  std::string cl = seven ? cod : cat(cod, cod_dv);
  cl.reserve(25);
  cl.append(nn, 2, 3).append(1, nn[0]).append(nn, 5, 3).append(1, nn[1]).append(nn, 8, 9);
  cl += digit(m11_2_9_zero(cl));
  const std::string dv(1, digit(m11_2_9_zero(nn)));
  std::string ag_cod = cat(cod, '-', cod_dv);
  if (t.agencia) ag_cod = code(t.agencia, "AGENCIA", 4) + "/" + ag_cod;
  return {std::move(cl), cat(nn, '-', dv), dv, std::move(ag_cod), nn[0] == '1' ? "RG" : "SR"};
}

// 748 Sicredi: tipo(1: 1 com registro, 3 sem) + carteira(1: 1 simples) + NN(9) + Ag(4) + posto(2) +
// beneficiário(5) + (1 when there is an amount, else 0) + 0 + DV of the 24 digits before it
// (m11[2-9]; 0 where r <= 1, else 11 - r).
// NN(9) = year(2) + byte(1, 2-9) + seq(5) + DV: m11[2-9] over Ag + posto + beneficiário + the 8
// digits; 11 - r, 0 for 10 and 11.
Output sicredi(const Input& in) {
  const auto& t = in.t;
  const std::string tipo = code(t.carteira, "CARTEIRA", 1);
  if (tipo != "1" && tipo != "3")
    throw BoletoError("CARTEIRA", "'" + tipo + "': the tipo de cobrança is 1 (com registro) or 3 (sem registro)");
  const std::string ag = code(t.agencia, "AGENCIA", 4), posto = code(t.posto, "POSTO", 2),
                    cod = code(t.codigo_beneficiario, "CODIGO_BENEFICIARIO", 5),
                    nn8 = code(t.nosso_numero, "NOSSO_NUMERO", 8);
  if (nn8[2] < '2')
    throw BoletoError("NOSSO_NUMERO", "'" + nn8 + "': the byte after the year is 2 to 9 for boletos the beneficiary issues");
  const std::string nn = cat(nn8, digit(m11_2_9_zero(cat(ag, posto, cod, nn8))));
  std::string cl = cat(tipo, '1', nn, ag, posto, cod, in.cents != 0 ? '1' : '0', '0');
  cl.reserve(25);
  cl += digit(m11_2_9_zero(cl));
  const std::string_view n(nn);
  return {std::move(cl), cat(n.substr(0, 2), '/', n.substr(2, 6), '-', nn[8]), std::string(1, nn[8]),
          cat(ag, '.', posto, '.', cod), tipo};
}

// 756 Sicoob: carteira(1) + Ag(4) + modalidade(2) + código do beneficiário(7: 6 + DV) + NN(7) + DV +
// parcela(3). NN DV: weights 3, 1, 9, 7 repeating from the left over Ag(4) + código(10, with its
// DV) + NN(7); 0 where r <= 1, else 11 - r.
Output sicoob(const Input& in) {
  const auto& t = in.t;
  const std::string cart = code_or(t.carteira, "CARTEIRA", 1, "1"), ag = code(t.agencia, "AGENCIA", 4),
                    mod = code_or(t.modalidade, "MODALIDADE", 2, "01"),
                    nn = code(t.nosso_numero, "NOSSO_NUMERO", 7), parcela = code_or(t.parcela, "PARCELA", 3, "001");
  std::string cod;  // with its DV
  if (t.codigo_beneficiario_dv) {
    cod = cat(code(t.codigo_beneficiario, "CODIGO_BENEFICIARIO", 6), code(t.codigo_beneficiario_dv, "CODIGO_BENEFICIARIO_DV", 1));
  } else {
    cod = code(t.codigo_beneficiario, "CODIGO_BENEFICIARIO", 7);
  }
  const std::string x = cat(ag, "000", cod, nn);
  static constexpr int kWeights[] = {3, 1, 9, 7};
  int sum = 0;
  for (std::size_t i = 0; i < x.size(); ++i) sum += (x[i] - '0') * kWeights[i % 4];
  const int r = sum % 11;
  const char dv = digit(r <= 1 ? 0 : 11 - r);
  return {cat(cart, ag, mod, cod, nn, dv, parcela), cat(nn, '-', dv), std::string(1, dv), cat(ag, " / ", cod), cart};
}

// 422 Safra: "7" + Ag(4) + DV + CC(8) + DV + NN(8) + DV + "2" (registrada).
// NN DV: m11[2-9]; r 0 -> 1, r 1 -> 0, else 11 - r.
Output safra(const Input& in) {
  const auto& t = in.t;
  const std::string ag = code(t.agencia, "AGENCIA", 4), ag_dv = code(t.agencia_dv, "AGENCIA_DV", 1),
                    cc = code(t.conta, "CONTA", 8), cc_dv = code(t.conta_dv, "CONTA_DV", 1),
                    nn = code(t.nosso_numero, "NOSSO_NUMERO", 8);
  const int r = weighted_sum(nn, 2, 9) % 11;
  const char dv = digit(r == 0 ? 1 : r == 1 ? 0 : 11 - r);
  return {"7" + ag + ag_dv + cc + cc_dv + nn + dv + "2", nn + "-" + dv, std::string(1, dv),
          ag + "-" + ag_dv + " / " + cc + "-" + cc_dv, t.carteira.value_or("")};
}

// 041 Banrisul: "2" + "1" + Ag(4) + código do beneficiário(7) + NN(8) + "40" + the duplo dígito of
// the 23 digits before it. The NN's own check digits are its duplo dígito.
Output banrisul(const Input& in) {
  const auto& t = in.t;
  const std::string ag = code(t.agencia, "AGENCIA", 4), cod = code(t.codigo_beneficiario, "CODIGO_BENEFICIARIO", 7),
                    nn = code(t.nosso_numero, "NOSSO_NUMERO", 8);
  std::string cl = "21" + ag + cod + nn + "40";
  cl += duplo_digito(cl);
  const std::string dv = duplo_digito(nn);
  return {std::move(cl), nn + "-" + dv, dv, ag + " / " + cod, t.carteira.value_or("")};
}

// 004 Banco do Nordeste: Ag(4) + CC(7) + DV + NN(7) + DV + carteira(2) + "000".
// NN DV: m11 with weights 2-8 over NN(7); 11 - r, 0 for 10 and 11.
Output nordeste(const Input& in) {
  const auto& t = in.t;
  const std::string ag = code(t.agencia, "AGENCIA", 4), cc = code(t.conta, "CONTA", 7),
                    cc_dv = code(t.conta_dv, "CONTA_DV", 1), nn = code(t.nosso_numero, "NOSSO_NUMERO", 7),
                    cart = code(t.carteira, "CARTEIRA", 2);
  const int r = weighted_sum(nn, 2, 8) % 11;
  const char dv = digit(r <= 1 ? 0 : 11 - r);
  return {ag + cc + cc_dv + nn + dv + cart + "000", nn + "-" + dv, std::string(1, dv), ag + " / " + cc + "-" + cc_dv,
          cart};
}

// 021 Banestes: NN(8) + CC(10) + DV + tipo(1: 2 sem registro, 3 caucionada, 4-7 com registro) +
// "021" + the duplo dígito of the 23 digits before it.
// NN DVs: D1 = m11[2-9](NN), D2 = m11[2-9](NN + D1); each 11 - r, 0 for 10 and 11.
Output banestes(const Input& in) {
  const auto& t = in.t;
  const std::string nn = code(t.nosso_numero, "NOSSO_NUMERO", 8), cc = code(t.conta, "CONTA", 10),
                    cc_dv = code(t.conta_dv, "CONTA_DV", 1), tipo = code(t.variacao_carteira, "VARIACAO_CARTEIRA", 1);
  if (tipo < "2" || tipo > "7")
    throw BoletoError("VARIACAO_CARTEIRA", "'" + tipo + "': the tipo is 2 (sem registro), 3 (caucionada) or 4-7 (com registro)");
  std::string cl = nn + cc + cc_dv + tipo + "021";
  cl += duplo_digito(cl);
  const char d1 = digit(m11_2_9_zero(nn));
  const char d2 = digit(m11_2_9_zero(nn + d1));
  const std::string dv{d1, d2};
  std::string ag_cod = cc + "-" + cc_dv;
  if (t.agencia) ag_cod = code(t.agencia, "AGENCIA", 4) + " / " + ag_cod;
  return {std::move(cl), nn + "-" + dv, dv, std::move(ag_cod), t.carteira.value_or("")};
}

// 745 Citibank: "3" + portfolio(3) + digits 2-10 of the 10-digit conta cosmos + NN(11) + DV.
// NN DV: m11[2-9], 11 - r, 0 for 10 and 11.
Output citibank(const Input& in) {
  const auto& t = in.t;
  const std::string cart = code(t.carteira, "CARTEIRA", 3), cosmos = code(t.convenio, "CONVENIO", 10),
                    nn = code(t.nosso_numero, "NOSSO_NUMERO", 11);
  const char dv = digit(m11_2_9_zero(nn));
  std::string ag_cod = cosmos;
  if (t.agencia) ag_cod = code(t.agencia, "AGENCIA", 4) + " / " + cosmos;
  return {"3" + cart + cosmos.substr(1) + nn + dv, nn + "-" + dv, std::string(1, dv), std::move(ag_cod), cart};
}

// 399 HSBC, by carteira:
//   CNR: código(7) + NN(13) + the due date as day of the year(3) + last digit of the year (0000
//        without a due date) + "2". Printed NN: NN + DV1 + "4" + DV2 (without a due date "5"),
//        DV1 = m11[2-9](NN), DV2 = m11[2-9] of the sum of that 15-digit number, the código and the
//        due date as DDMMAA (nothing without one); each 11 - r, 0 for 10 and 11.
//   CSB: NN(11) + Ag(4) + CC(6) + DV + "001".
Output hsbc(const Input& in) {
  const auto& t = in.t;
  if (!t.carteira) throw BoletoError("CARTEIRA", "missing: CNR or CSB");
  if (*t.carteira == "CSB") {
    const std::string nn = code(t.nosso_numero, "NOSSO_NUMERO", 11), ag = code(t.agencia, "AGENCIA", 4),
                      cc = code(t.conta, "CONTA", 6), cc_dv = code(t.conta_dv, "CONTA_DV", 1);
    return {nn + ag + cc + cc_dv + "001", nn, "", ag + " / " + cc + "-" + cc_dv, "CSB"};
  }
  if (*t.carteira != "CNR") throw BoletoError("CARTEIRA", "'" + *t.carteira + "': HSBC carteiras are CNR and CSB");
  const std::string cod = code(t.codigo_beneficiario, "CODIGO_BENEFICIARIO", 7),
                    nn = code(t.nosso_numero, "NOSSO_NUMERO", 13);
  std::string julian = "0000";
  std::uint64_t date_number = 0;
  if (in.due) {
    const DateTime& d = *in.due;
    const auto day_of_year = d.day_number() - DateTime{d.year, 1, 1}.day_number() + 1;
    julian = std::to_string(day_of_year);
    julian.insert(0, 3 - julian.size(), '0');
    julian += digit(d.year % 10);
    date_number = static_cast<std::uint64_t>(d.day * 10000 + d.month * 100 + d.year % 100);
  }
  std::string printed = nn + digit(m11_2_9_zero(nn)) + (in.due ? "4" : "5");
  const std::uint64_t sum = std::stoull(printed) + std::stoull(cod) + date_number;
  const char dv2 = digit(m11_2_9_zero(std::to_string(sum)));
  printed += dv2;
  return {cod + nn + julian + "2", printed, printed.substr(13), cod, "CNR"};
}

// 707 Daycoval, 077 Inter and the correspondent style of 643 Pine, 246 ABC Brasil, 224 Fibra and
// 604 Industrial do Brasil: Ag(4) + carteira(3) + operação(7) + NN(10) + DV, DV = mod10(Ag +
// carteira + NN).
Output correspondent(const Input& in) {
  const auto& t = in.t;
  const std::string ag = code(t.agencia, "AGENCIA", 4), cart = code(t.carteira, "CARTEIRA", 3),
                    op = code(t.operacao, "OPERACAO", 7), nn = code(t.nosso_numero, "NOSSO_NUMERO", 10);
  const char dv = digit(mod10(ag + cart + nn));
  return {ag + cart + op + nn + dv, nn + "-" + dv, std::string(1, dv), ag + " / " + op, cart};
}

// 655 Votorantim (BV): convênio(10) + "500" + NN(10) + "00"; the NN's DV is printed only:
// m11[2-9], 1 where r is 0, 0 where r is 1, else 11 - r.
Output votorantim(const Input& in) {
  const auto& t = in.t;
  const std::string conv = code(t.convenio, "CONVENIO", 10), nn = code(t.nosso_numero, "NOSSO_NUMERO", 10);
  const int r = weighted_sum(nn, 2, 9) % 11;
  const char dv = digit(r == 0 ? 1 : r == 1 ? 0 : 11 - r);
  std::string ag_cod = conv;
  if (t.agencia) ag_cod = code(t.agencia, "AGENCIA", 4) + " / " + conv;
  return {conv + "500" + nn + "00", nn + "-" + dv, std::string(1, dv), std::move(ag_cod), t.carteira.value_or("")};
}

// ---- The bank table ----------------------------------------------------------------------------

constexpr std::int64_t kDefaultLimit = 9'999'999'999;  // R$ 99.999.999,99
constexpr std::int64_t kCaixaLimit = 999'999'999;      // R$ 9.999.999,99

constexpr std::string_view kAnyBank = "Pagável em qualquer banco";

struct BankRule {
  std::string_view code;          // the request's bank
  std::string_view barcode_bank;  // positions 1-3 of the barcode (the bank that settles the title)
  std::string_view name;
  Output (*rule)(const Input&);
  std::int64_t limit = kDefaultLimit;
  bool needs_due_date = false;    // the bank refuses factor 0000
  std::string_view local_pagamento = kAnyBank;
};

// In code order.
constexpr BankRule kBanks[] = {
    {"001", "001", "Banco do Brasil", banco_do_brasil},
    {"004", "004", "Banco do Nordeste", nordeste},
    {"021", "021", "Banestes", banestes},
    {"033", "033", "Santander", santander, kDefaultLimit, true},
    {"041", "041", "Banrisul", banrisul},
    {"077", "077", "Banco Inter", correspondent},
    {"104", "104", "Caixa Econômica Federal", caixa, kCaixaLimit, false,
     "EM TODA A REDE BANCÁRIA E SEUS CORRESPONDENTES ATÉ O VALOR LIMITE"},
    {"224", "224", "Banco Fibra", correspondent},
    {"237", "237", "Bradesco", bradesco},
    {"246", "246", "Banco ABC Brasil", correspondent},
    {"320", "237", "Bradesco", bradesco},  // BIC: Bradesco's barcode
    {"341", "341", "Itaú", itau},
    {"399", "399", "HSBC", hsbc},
    {"422", "422", "Banco Safra", safra},
    {"604", "604", "Banco Industrial do Brasil", correspondent},
    {"637", "033", "Santander", santander, kDefaultLimit, true},  // Sofisa: Santander's barcode
    {"643", "643", "Banco Pine", correspondent},
    {"655", "655", "Banco Votorantim", votorantim},
    {"707", "707", "Banco Daycoval", correspondent},
    {"745", "745", "Citibank", citibank},
    {"748", "748", "Sicredi", sicredi},
    {"756", "756", "Sicoob", sicoob},
};

// Banks without a rule, named in the refusal.
struct KnownBank {
  std::string_view code, name;
};
constexpr KnownBank kWithoutRule[] = {
    {"208", "BTG Pactual"}, {"611", "Banco Paulista"}, {"633", "Banco Rendimento"},
};

const BankRule* find_bank(std::string_view code) {
  for (const auto& b : kBanks)
    if (b.code == code) return &b;
  return nullptr;
}

// Printed bank code-DVs that are not the rule's result.
constexpr KnownBank kPrintedDvExceptions[] = {{"085", "0"}, {"104", "0"}};

std::optional<DateTime> parse_due_date(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string& s = *text;
  const auto bad = [&] { return BoletoError("DATA_VENCIMENTO", "'" + s + "' is not a date YYYY-MM-DD"); };
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') throw bad();
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (s[i] < '0' || s[i] > '9') throw bad();
  const auto num = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  const int y = num(0, 4), m = num(5, 2), d = num(8, 2);
  if (!DateTime::valid_date(y, m, d)) throw bad();
  return DateTime{y, m, d};
}

std::string money(std::int64_t cents) {
  std::string s = std::to_string(cents / 100);
  // Thousands separated by dots, decimals by a comma: 1.234,56
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<std::size_t>(i), ".");
  const int c = static_cast<int>(cents % 100);
  s += ',';
  s += digit(c / 10);
  s += digit(c % 10);
  return s;
}

}  // namespace

std::vector<std::string> Options::default_itau_dac_carteiras() {
  return {"104", "105", "112", "113", "114", "147", "166", "126", "131", "145", "150", "168"};
}

const Column* find_column(std::string_view name) {
  for (const auto& c : kColumns)
    if (c.name == name) return &c;
  return nullptr;
}

bool bank_supported(std::string_view bank) { return find_bank(bank) != nullptr; }

std::vector<std::string> supported_banks() {
  std::vector<std::string> out;
  for (const auto& b : kBanks) out.emplace_back(b.code);
  return out;
}

char bank_code_rule_dv(std::string_view bank) {
  const int r = (weighted_sum(bank, 2, 4) * 10) % 11;
  return r == 10 ? 'X' : digit(r);
}

std::string bank_code_dv(std::string_view bank) {
  for (const auto& e : kPrintedDvExceptions)
    if (e.code == bank) return std::string(bank) + "-" + std::string(e.name);
  return std::string(bank) + "-" + bank_code_rule_dv(bank);
}

Boleto compute(std::string_view bank, const Title& title, const Options& options) {
  const BankRule* rule = find_bank(bank);
  if (!rule) {
    std::string name;
    for (const auto& k : kWithoutRule)
      if (k.code == bank) name = " (" + std::string(k.name) + ")";
    throw UnknownBankError("bank " + std::string(bank) + name + ": no boleto rule is known for it");
  }
  if (!title.valor) throw BoletoError("VALOR", "missing (this bank's boleto needs it)");
  const std::int64_t cents = parse_valor(*title.valor);
  if (cents > rule->limit)
    throw BoletoError("VALOR", *title.valor + " is over the limit of bank " + std::string(bank) + ", R$ " + money(rule->limit));
  const std::optional<DateTime> due = parse_due_date(title.data_vencimento);
  if (!due && rule->needs_due_date)
    throw BoletoError("DATA_VENCIMENTO", "missing: bank " + std::string(bank) + " needs a due date (no factor 0000)");
  const int factor = due ? due_factor(*due) : 0;

  Output out = rule->rule(Input{bank, title, options, cents, due});
  if (out.campo_livre.size() != 25)
    throw BoletoError("", "bank " + std::string(bank) + ": campo livre of " + std::to_string(out.campo_livre.size()) +
                              " digits");

  Boleto b;
  b.banco = std::string(bank);
  b.banco_codigo = std::string(rule->barcode_bank);
  b.banco_codigo_dv = bank_code_dv(rule->barcode_bank);
  b.banco_nome = std::string(rule->name);
  char fator[5] = {digit(factor / 1000), digit(factor / 100 % 10), digit(factor / 10 % 10), digit(factor % 10), 0};
  b.fator_vencimento = fator;
  b.vencimento = due;
  b.valor_centavos = cents;
  std::string& bc = b.codigo_barras;
  bc.reserve(44);
  bc.append(rule->barcode_bank).append("90").append(fator);
  char amount[11];
  std::int64_t c = cents;
  for (int i = 9; i >= 0; --i, c /= 10) amount[i] = digit(static_cast<int>(c % 10));
  bc.append(amount, 10).append(out.campo_livre);
  bc[4] = digit(general_dv(bc));
  b.linha_digitavel_digitos = barcode_to_line(bc);
  b.linha_digitavel = format_line(b.linha_digitavel_digitos, options.line_field_spaces);
  b.campo_livre = std::move(out.campo_livre);
  b.nosso_numero_formatado = std::move(out.nosso_numero_formatado);
  b.nosso_numero_dv = std::move(out.nosso_numero_dv);
  b.agencia_codigo_beneficiario = std::move(out.agencia_codigo);
  b.carteira = std::move(out.carteira);
  b.valor_formatado = money(cents);
  if (due) {
    const DateTime& d = *due;
    const char text[] = {digit(d.day / 10), digit(d.day % 10), '/', digit(d.month / 10), digit(d.month % 10), '/',
                         digit(d.year / 1000), digit(d.year / 100 % 10), digit(d.year / 10 % 10), digit(d.year % 10)};
    b.vencimento_formatado.assign(text, sizeof text);
  }
  b.local_pagamento = title.local_pagamento ? *title.local_pagamento : std::string(rule->local_pagamento);
  if (title.pix_copia_e_cola) {
    check_pix(*title.pix_copia_e_cola);
    b.pix_copia_e_cola = *title.pix_copia_e_cola;
  }
  return b;
}

std::vector<Boleto> compute_all(std::string_view bank, const std::vector<Title>& titles, const Options& options) {
  std::vector<Boleto> out;
  out.reserve(titles.size());
  for (std::size_t i = 0; i < titles.size(); ++i) {
    try {
      out.push_back(compute(bank, titles[i], options));
    } catch (const BoletoError& e) {
      throw BoletoError(e.column(), e.reason(), i + 1);
    }
  }
  return out;
}

}  // namespace cobranca::boleto
