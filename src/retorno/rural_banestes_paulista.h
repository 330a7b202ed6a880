// Banco Rural (453), Banestes (21) and Banco Paulista (611) CNAB 400 returns, and the Banestes
// motive table that the Industrial do Brasil and Rendimento returns share.
#pragma once

#include "library/request.h"
#include "retorno/motives.h"
#include "session/session.h"

namespace cobranca::retorno {

// Banestes motives of occurrences 3 (entry rejected), 15 (write-off rejected) and 16
// (instruction rejected).
MotiveRows BanestesMotives();

namespace rural {
// Texts of the error flags, by position in the flag field; empty for positions without text.
std::string_view ErrorFlag(int position);
// Motive text of the flag field (positions 334-394 of the line): the texts of the flags set,
// in position order, joined by ", ".
std::string MotiveText(std::string_view flag_field);
void import(ReturnRequest& request, Session& session);
}  // namespace rural

namespace banestes {
void import(ReturnRequest& request, Session& session);
}  // namespace banestes

namespace paulista {
// Text of the rejection told by the occurrence code itself (occurrence 3 or 50 and above).
std::string_view Motive(std::int64_t occurrence, std::string_view code);
void import(ReturnRequest& request, Session& session);
}  // namespace paulista

}  // namespace cobranca::retorno
