// Stand-in routines of the embedded ERP database: the stored procedures and functions that the
// library calls, written from what the library passes to them and expects back.
#pragma once

#include <string>

#include "session/role_verifier.h"

namespace cobranca {

class SqliteDatabase;

// Registers every stand-in routine on a connection.
void install_routines(SqliteDatabase& db);

// Session routines: SET ROLE, QUIBA.SET_NLS_PARAMETERS, QUIBA.PKG_QUIBA.SET_EMPRESA,
// QUIBA.PKG_QUIBA.EMPRESA_ATUAL, QUIBA.SO_NUMERO.
void install_session_routines(SqliteDatabase& db);

// Stores the verifier of the role password (Argon2id, see role_verifier.h) in a new database.
void store_role_verifier(SqliteDatabase& db, const std::string& role, const std::string& password,
                         VerifierCost cost = VerifierCost::interactive);

}  // namespace cobranca
