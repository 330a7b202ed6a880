/*
 * Builds the Options in force: a set itau_dac_carteiras replaces the default list, and a character
 * that fits no list throws.
 */
#include "boleto/options.h"

#include "common/errors.h"
#include "session/settings.h"

namespace cobranca::boleto {

Options configured_options() {
  Options o;
  const Settings settings = Settings::load();
  if (settings.itau_dac_carteiras) {
    o.itau_dac_carteiras.clear();
    std::string item;
    // The added comma closes the last item: "109, 175" gives 109 and 175, and repeated separators
    // add nothing.
    for (const char c : *settings.itau_dac_carteiras + ",") {
      if (c == ',' || c == ' ' || c == '\t') {
        if (!item.empty()) o.itau_dac_carteiras.push_back(item);
        item.clear();
      } else if (c >= '0' && c <= '9') {
        item += c;
      } else {
        throw InputError("itau_dac_carteiras: '" + *settings.itau_dac_carteiras +
                         "' is not a list of carteiras (digits separated by commas)");
      }
    }
  }
  return o;
}

}  // namespace cobranca::boleto
