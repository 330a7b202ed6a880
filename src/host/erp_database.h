// The embedded ERP database of the substitute host: creation and bulk loading.
#pragma once

#include <string>

#include "session/settings.h"

namespace cobranca::host {

// Creates the database files with the ERP schema, the stand-in routines' tables and the role
// verifier (from the role-password setting); demo adds the demo data set. Refuses to overwrite
// an existing database.
void init_database(const std::string& path, bool demo, const Settings& settings);

// Loads {"SCHEMA.TABLE": [ {"COLUMN": value, ...}, ... ], ...} in one transaction: nothing is
// loaded when any row fails. Answers the number of rows inserted.
std::size_t load_database(const std::string& path, const std::string& json_file);

}  // namespace cobranca::host
