// The schema of the embedded ERP database and its demo data set, as SQLite scripts.
#pragma once

#include <string_view>

namespace cobranca {

std::string_view erp_schema_sql();
std::string_view demo_data_sql();

}  // namespace cobranca
