// Deployment settings that are not part of the code: the database role's password, the
// offline point-of-sale account's password, and the Itaú carteiras whose boleto nosso-número
// DAC leaves out agência and conta.
//
// Read from the environment (COBRANCA_ROLE_PASSWORD, COBRANCA_PDV_PASSWORD) or, when unset, from
// the configuration file named by COBRANCA_CONFIG (default: $XDG_CONFIG_HOME/cobranca/cobranca.conf,
// then ~/.config/cobranca/cobranca.conf, then /etc/cobranca/cobranca.conf), lines "name=value"
// with the names role_password, pdv_password, itau_dac_carteiras and token_file. The passwords are
// never logged or shown.
#pragma once

#include <optional>
#include <string>

namespace cobranca {

struct Settings {
  std::string role_password;
  std::string pdv_password;
  // itau_dac_carteiras=104,105,112,... (commas or blanks); unset: the built-in list.
  std::optional<std::string> itau_dac_carteiras;
  // The bearer tokens' file of `cobranca serve` (token_file).
  std::string token_file;

  static Settings load();
  // Reads "name=value" lines; unknown names are ignored, '#' starts a comment line.
  static void read_file(const std::string& path, Settings& into);
};

}  // namespace cobranca
