// The record tables and motive tables of the return layouts, for the command line's file
// tools, taken from the positions the importers read.
#include "retorno/bradesco.h"
#include "retorno/explain.h"

namespace cobranca::retorno {

void describe_returns() {
  using namespace bradesco::pos;
  describe_return(
    "bradesco", {{{"bradesco return header", "0", {kHeaderCreditDate}},
                  {"bradesco return detail",
                   "1",
                   {kCompanyIdentification, kSeuNumero, kNossoNumero, kOccurrence, kMovementDate, kExpense1,
                    kExpense2, kPaid, kCreditDate, kMotives, kLine}}},
                 &bradesco::Motive,
                 2});
}

}  // namespace cobranca::retorno
