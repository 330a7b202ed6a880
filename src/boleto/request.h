// Boleto requests: the titles of one bank, one per row, from JSON {"boletos": [{...}, ...]} or a
// CSV file with a header row, UTF-8. The columns are those of kColumns; an unknown column is
// refused, an absent or null one (or an empty cell) is left unset.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "boleto/boleto.h"

namespace cobranca::boleto {

// JSON text: {"boletos": [{"AGENCIA": "1234", "VALOR": 10.5, ...}, ...]}. Values are strings,
// numbers (kept as written) or null. InputError naming the source, and the row (1-based) and
// column where one is at fault.
std::vector<Title> parse_request_json(std::string_view text, const std::string& source);
// The same from a file. InputError when it cannot be read.
std::vector<Title> read_request_json(const std::string& path);

// Sets the column of that name; false when no column has that name.
bool set_column(Title& title, std::string_view name, std::string value);

// The response of `cobranca boleto BANK REQUEST --json`:
// {"boletos": [{"NOSSO_NUMERO_FORMATADO": ..., "AGENCIA_CODIGO_BENEFICIARIO": ...,
//   "FATOR_VENCIMENTO": "1000", "CODIGO_BARRAS": "...", "LINHA_DIGITAVEL": "..."}, ...]}
// in request order, one boleto per line, ending with a line end.
std::string boletos_json(const std::vector<Boleto>& boletos);
// A read line as JSON: BANCO, MOEDA, FATOR_VENCIMENTO, DATA_VENCIMENTO (YYYY-MM-DD or null),
// VALOR ("123.45"), CAMPO_LIVRE, CODIGO_BARRAS, LINHA_DIGITAVEL.
std::string parsed_line_json(const ParsedLine& line);

}  // namespace cobranca::boleto

// The CSV form of a request is read by the command line (src/host/boleto_command.h), through
// the rows CSV reader.
