// Banco Bradesco (237) CNAB 400 return, and the Bradesco motive table that the fund and
// factoring returns on the Bradesco layout share.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "library/request.h"
#include "retorno/frame.h"
#include "session/session.h"

namespace cobranca::retorno::bradesco {

// Positions of the Bradesco CNAB 400 return.
namespace pos {
// Header record ("02").
inline constexpr Slice kHeaderCreditDate{"header credit date", 380, 385, Conversion::date6};
// Detail record ("1").
inline constexpr Slice kCompanyIdentification{"company identification", 21, 37, Conversion::text};
inline constexpr Slice kAccountNumber{"account number", 31, 36, Conversion::number};
inline constexpr Slice kSeuNumero{"SEU_NUMERO", 38, 62, Conversion::text};
inline constexpr Slice kAccountCandidate{"account key candidate", 38, 47, Conversion::number};
inline constexpr Slice kTitleCandidate{"title key candidate", 48, 62, Conversion::number};
inline constexpr Slice kNossoNumero{"NOSSO_NUMERO", 71, 81, Conversion::text};
inline constexpr Slice kOccurrence{"CODIGO_OCORRENCIA", 109, 110, Conversion::number};
inline constexpr Slice kMovementDate{"DATA_MOVIMENTO", 111, 116, Conversion::date6};
inline constexpr Slice kExpense1{"VALOR_DESPESA, first part", 176, 188, Conversion::amount};
inline constexpr Slice kExpense2{"VALOR_DESPESA, second part", 189, 201, Conversion::amount};
inline constexpr Slice kPaid{"VALOR_PAGO", 254, 266, Conversion::amount};
inline constexpr Slice kCreditDate{"DATA_CREDITO", 296, 301, Conversion::date6};
inline constexpr Slice kMotives{"motive codes", 319, 338, Conversion::text};
inline constexpr Slice kLine{"LINHA", 395, 400, Conversion::number};
}  // namespace pos

// Text of a motive code under an occurrence; empty when the table has none.
std::string_view Motive(std::int64_t occurrence, std::string_view motive);

// The detail of a return on the Bradesco model: the Bradesco positions and rules, with what
// the funds and factoring companies that follow it change.
struct Model {
  std::int64_t title_bank = 237;    // bank of the title search
  std::int64_t account_bank = 237;  // bank of the account search
  Slice nosso_numero = pos::kNossoNumero;
  bool company_identification = true;  // false: an empty identification for the account search
  Slice company = pos::kCompanyIdentification;
  bool expense_second_part = true;     // VALOR_DESPESA adds 189-201 to 176-188
  bool expense = true;                 // false: VALOR_DESPESA is not written
  bool operation_date = true;          // DATA_OPERACAO takes DATA_MOVIMENTO
  enum class Credit {
    pledged_on_movement,   // 111-116 for a pledged account, else 296-301
    movement,              // always 111-116
    movement_when_zero,    // 111-116 for a pledged account, else 296-301 unless "000000"
  } credit = Credit::pledged_on_movement;
  ReturnImport::MotiveTable motives = &Motive;
};

// The fields of a detail line that FillDetail reads on the model.
std::vector<Slice> DetailFields(const Model& model);

// Fills the appended row from a detail line on the model, ending with CompleteReturnRow.
void FillDetail(const Model& model, ReturnImport& r, std::string_view line);

// The layout: bank 237, its messages and the detail handler.
const ReturnLayoutRules& Layout();

// ex_importa_retorno_cobranca_bradesco
void import(ReturnRequest& request, Session& session);

}  // namespace cobranca::retorno::bradesco
