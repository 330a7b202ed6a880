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
// returns: Fibra, Sofisa, mid-size banks, Votorantim, UBS Pactual, Rural, Banestes, Paulista
#include "retorno/fibra_sofisa.h"
#include "retorno/mid_banks.h"
#include "retorno/rural_banestes_paulista.h"
#include "retorno/votorantim_ubs.h"
