/*
 * Gathers the settings from at most one text file, then from two environment variables that
 * override it. A setting that no source names keeps the default of the Settings object.
 */
#include "session/settings.h"

#include <cstdlib>
#include <fstream>

#include "common/text.h"

namespace cobranca {

void Settings::read_file(const std::string& path, Settings& into) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::string_view t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = trim(t.substr(0, eq));
    // Only the first "=" splits, so "pdv_password = a=b" gives "a=b". An empty value still
    // replaces the earlier one.
    const std::string value(trim(t.substr(eq + 1)));
    if (iequals(name, "role_password")) into.role_password = value;
    if (iequals(name, "pdv_password")) into.pdv_password = value;
    if (iequals(name, "itau_dac_carteiras")) into.itau_dac_carteiras = value;
    if (iequals(name, "token_file")) into.token_file = value;
  }
}

Settings Settings::load() {
  Settings s;
  std::string file;
  // A file named here is used without a test: if it cannot be opened, no lines are read and the
  // usual places are not tried.
  if (const char* c = std::getenv("COBRANCA_CONFIG"); c && *c) {
    file = c;
  } else {
    std::string candidates[3];
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
      candidates[0] = std::string(x) + "/cobranca/cobranca.conf";
    if (const char* h = std::getenv("HOME"); h && *h)
      candidates[1] = std::string(h) + "/.config/cobranca/cobranca.conf";
    candidates[2] = "/etc/cobranca/cobranca.conf";
    // The first readable candidate wins and the others are ignored, not merged.
    for (const auto& c2 : candidates) {
      if (c2.empty()) continue;
      if (std::ifstream(c2).good()) {
        file = c2;
        break;
      }
    }
  }
  if (!file.empty()) read_file(file, s);
  // An empty variable counts as unset and leaves the file's value.
  if (const char* r = std::getenv("COBRANCA_ROLE_PASSWORD"); r && *r) s.role_password = r;
  if (const char* p = std::getenv("COBRANCA_PDV_PASSWORD"); p && *p) s.pdv_password = p;
  return s;
}

}  // namespace cobranca
