// Returns of the retail banks: Banco do Brasil, Caixa (two versions), Santander, Banespa,
// Unibanco, HSBC, Citibank and Itaú, each on the import frame with its positions, its rules
// and its motive table.
#pragma once

#include <cstdint>
#include <string_view>

#include "library/request.h"
#include "session/session.h"

namespace cobranca::retorno::retail {

// Motive tables; empty when the table has no text for the occurrence and code.
std::string_view MotiveBrasil(std::int64_t occurrence, std::string_view code);
std::string_view MotiveCaixa(std::int64_t occurrence, std::string_view code);
std::string_view MotiveUnibanco(std::int64_t occurrence, std::string_view code);
std::string_view MotiveHsbc(std::int64_t occurrence, std::string_view code);
std::string_view MotiveCitibank(std::int64_t occurrence, std::string_view code);
std::string_view MotiveItau(std::int64_t occurrence, std::string_view code);

// Caixa motives: the field trimmed and read three characters at a time, the 2nd and 3rd of
// each group being the code.
std::string CaixaMotiveText(std::int64_t occurrence, std::string_view motives);

void import_brasil(ReturnRequest& request, Session& session);
void import_caixa(ReturnRequest& request, Session& session);
void import_caixav2(ReturnRequest& request, Session& session);
void import_santander(ReturnRequest& request, Session& session);
void import_banespa(ReturnRequest& request, Session& session);
void import_unibanco(ReturnRequest& request, Session& session);
void import_hsbc(ReturnRequest& request, Session& session);
void import_citibank(ReturnRequest& request, Session& session);
void import_itau_jan00(ReturnRequest& request, Session& session);

}  // namespace cobranca::retorno::retail
