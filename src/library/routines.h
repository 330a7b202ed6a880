// Declarations of every layout routine named in exports.inc.
#pragma once

#include "library/layouts.h"
#include "remessa/bradesco/bradesco.h"
#include "remessa/brasil/brasil.h"
#include "remessa/fidc_cnab400/fidc_cnab400.h"
#include "remessa/cnab240/cnab240.h"
#include "remessa/itau/itau.h"
#include "remessa/santander/santander.h"
#include "retorno/bradesco.h"
// HSBC, Citibank, Safra and Daycoval
#include "remessa/hsbc_citibank/hsbc_citibank.h"
#include "remessa/safra/safra.h"
#include "remessa/daycoval/daycoval.h"
// Industrial do Brasil, Rendimento, Fibra and Sofisa
#include "remessa/industrial/industrial.h"
#include "remessa/fibra/fibra.h"
#include "remessa/sofisa/sofisa.h"
// FIDC on the Bradesco model, factoring
#include "remessa/fidc_bradesco/fidc_bradesco.h"
#include "remessa/factoring/factoring.h"
// returns: Fibra, Sofisa, mid-size banks, Votorantim, UBS Pactual, Rural, Banestes, Paulista
#include "retorno/fibra_sofisa.h"
#include "retorno/mid_banks.h"
#include "retorno/rural_banestes_paulista.h"
#include "retorno/votorantim_ubs.h"
// Votorantim family; BIC family; Pine and ABC Brasil
#include "remessa/votorantim/votorantim.h"
#include "remessa/bic/bic.h"
#include "remessa/pine_abc/pine_abc.h"
// Caixa and the credit cooperatives
#include "remessa/caixa/caixa.h"
#include "remessa/cooperativas/cooperativas.h"
// returns: cooperatives, CNAB 240, correspondent bank, Safra and Daycoval
#include "retorno/cnab240.h"
#include "retorno/cooperativas.h"
#include "retorno/safra_daycoval.h"
