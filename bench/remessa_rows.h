// Synthetic remittance rows for the benchmarks: realistic widths, accents in some names.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace cobranca::bench {

// Supplies the column names and made-up cells that the benchmarks turn into tables, CSV or JSON.
// Names and cells are matched by position, so adding or moving a column means changing both
// functions together. A row depends only on i and n, so every run sees the same data.
inline const std::vector<std::string>& remessa_columns() {
  static const std::vector<std::string> c = {
      "CARTEIRA_IMPRESSAO", "PREFIXO_AGENCIA", "CONTA_CORRENTE", "DIGITO_CONTA_CORRENTE",
      "CODIGO_EMPRESA_BANCO", "NOME_EMPRESA", "DATA_REMESSA", "NUMERO_REMESSA", "SEU_NUMERO",
      "PORCENTAGEM_MULTA_CHAR", "NOSSO_NUMERO", "IMPRIME_BOLETO", "CODIGO_INSTRUCAO_COBRANCA",
      "NUMERO_TITULO", "DATA_VENCIMENTO", "VALOR", "ESPECIE_BOLETO", "ACEITE_COBRANCA", "DATA_EMISSAO",
      "INSTRUCAO_1", "INSTRUCAO_2", "VALOR_MORA_DIARIA", "DATA_DESCONTO", "POSSUE_APENAS_INST_ABATIMENTO",
      "TIPO_COBRANCA", "VALOR_DESCONTO", "VALOR_ABATIMENTO", "TIPO_INSCRICAO_CLIENTE", "CPF_CNPJ_CLIENTE",
      "RAZAO_SOCIAL_CLIENTE", "ENDERECO_CLIENTE", "CIDADE_CLIENTE", "UF_CLIENTE", "CEP_CLIENTE",
      "IMPRIME_SACADOR_AVALISTA", "SACADOR_AVALISTA", "LAYOUT_REMESSA", "SEQUENCIAL_LINHA",
      "CHAVE_ACESSO_NFE", "TOTAL_LINHAS"};
  return c;
}

// Cells of row i (0-based) of n rows, in remessa_columns() order.
inline std::vector<std::string> remessa_row(std::size_t i, std::size_t n) {
  // num pads with zeros on the left, and the width is only a minimum: 7 at width 6 gives 000007,
  // while 1000002 keeps its seven digits.
  char buf[64];
  auto num = [&](unsigned long long v, int w) {
    std::snprintf(buf, sizeof buf, "%0*llu", w, v);
    return std::string(buf);
  };
  // Rows 0, 3, 6 and so on get an accented client and city, whose UTF-8 text has more bytes than
  // characters.
  const bool accented = i % 3 == 0;
  // Row 0 of 10 gets sequence 000002 and total 000012, which leaves one line before the rows and
  // one after.
  return {"09", "1234", "0012345", "6", "4567890", "Comércio de Peças São João Ltda", "151226", "17",
          num(10, 10) + num(i + 1, 15), i % 2 ? "0200" : "0000", num(i + 1, 11), "1", "01",
          "NF" + std::to_string(i + 1) + "-1", "100127", num(10000 + i % 100000, 13), "DM", "S", "011226",
          "00", "00", num(50, 13), "000000", "0", std::to_string(i % 3), num(500, 13), num(250, 13), "02",
          "11222333000181",
          accented ? "Conceição Peças e Acessórios Ltda" : "ACME Distribuidora de Autopecas Ltda",
          "Rua das Flores 100", accented ? "São José dos Campos" : "Campinas", "SP", "13010000",
          i % 5 == 0 ? "1" : "0", "Fundo Alfa", "1", num(i + 2, 6), "", num(n + 2, 6)};
}

}  // namespace cobranca::bench
