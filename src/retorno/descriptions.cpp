// The record tables and motive tables of the return layouts, for the command line's file
// tools: each return unit describes its layouts from the positions its importer reads.
#include "retorno/explain.h"

namespace cobranca::retorno {

void describe_returns() {
  describe_bradesco_returns();
  describe_fidc_bradesco_returns();
  describe_retail_returns();
  describe_factoring_returns();
  describe_fidc_cnab400_returns();
  describe_pine_abc_returns();
  describe_fibra_sofisa_returns();
  describe_mid_bank_returns();
  describe_votorantim_ubs_returns();
  describe_rural_banestes_paulista_returns();
  describe_cooperative_returns();
  describe_cnab240_returns();
  describe_safra_daycoval_returns();
}

}  // namespace cobranca::retorno
