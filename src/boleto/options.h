// The boleto options of this installation, as the command line and the plug-in both use them.
#pragma once

#include "boleto/boleto.h"

namespace cobranca::boleto {

// The defaults, with the configuration file's itau_dac_carteiras (a list of carteiras separated
// by commas or blanks) when it is set. InputError when that setting is not such a list.
Options configured_options();

}  // namespace cobranca::boleto
