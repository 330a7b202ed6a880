// The PostgreSQL client library, loaded when the first server connection is made rather than at
// program start: libpq brings some twenty libraries of its own (TLS, Kerberos, LDAP), whose
// loading and relocation cost every run of the command line and every load of the plug-in,
// though most runs use the embedded database. The program and the plug-in are linked against
// these definitions instead of libpq; each one forwards to the function of the same name in
// libpq.so.5, opened on first use. A missing libpq fails the server connection with a DbError;
// the embedded database never needs it. A libpq function the server code starts to use and that
// is missing here fails the link: add it below.
#include <dlfcn.h>
#include <libpq-fe.h>

#include <mutex>
#include <string>

#include "common/errors.h"

namespace {

constexpr const char* kLibpq = "libpq.so.5";

void* g_libpq = nullptr;

void* library() {
  static std::once_flag once;
  static std::string problem;
  std::call_once(once, [] {
    g_libpq = dlopen(kLibpq, RTLD_NOW | RTLD_LOCAL);
    if (!g_libpq) {
      const char* why = dlerror();
      problem = std::string("the PostgreSQL client library ") + kLibpq + " cannot be loaded: " +
                (why ? why : "unknown reason");
    }
  });
  if (!g_libpq) throw cobranca::DbError(1, problem);
  return g_libpq;
}

void* symbol(const char* name) {
  void* handle = library();
  void* fn = dlsym(handle, name);
  if (!fn) throw cobranca::DbError(1, std::string("the PostgreSQL client library ") + kLibpq + " has no " + name);
  return fn;
}

}  // namespace

// Each function looks its target up once.
#define COBRANCA_PQ(ret, name, params, args)                                 \
  ret name params {                                                          \
    static const auto target = reinterpret_cast<decltype(&name)>(symbol(#name)); \
    return target args;                                                      \
  }
// Functions that free: nothing was made without the library, so there is nothing to free.
#define COBRANCA_PQ_FREE(name, params, args)                                 \
  void name params {                                                         \
    if (!g_libpq) return;                                                    \
    static const auto target = reinterpret_cast<decltype(&name)>(symbol(#name)); \
    target args;                                                             \
  }

extern "C" {

COBRANCA_PQ_FREE(PQclear, (PGresult* res), (res))
COBRANCA_PQ_FREE(PQfinish, (PGconn* conn), (conn))
COBRANCA_PQ_FREE(PQfreemem, (void* ptr), (ptr))
COBRANCA_PQ(PGconn*, PQconnectdbParams, (const char* const* keywords, const char* const* values, int expand_dbname),
            (keywords, values, expand_dbname))
COBRANCA_PQ(char*, PQencryptPasswordConn, (PGconn* conn, const char* passwd, const char* user, const char* algorithm),
            (conn, passwd, user, algorithm))
COBRANCA_PQ(char*, PQerrorMessage, (const PGconn* conn), (conn))
COBRANCA_PQ(char*, PQescapeIdentifier, (PGconn* conn, const char* str, size_t len), (conn, str, len))
COBRANCA_PQ(char*, PQescapeLiteral, (PGconn* conn, const char* str, size_t len), (conn, str, len))
COBRANCA_PQ(PGresult*, PQexec, (PGconn* conn, const char* query), (conn, query))
COBRANCA_PQ(PGresult*, PQexecParams,
            (PGconn* conn, const char* command, int nParams, const Oid* paramTypes, const char* const* paramValues,
             const int* paramLengths, const int* paramFormats, int resultFormat),
            (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))
COBRANCA_PQ(PGresult*, PQexecPrepared,
            (PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues, const int* paramLengths,
             const int* paramFormats, int resultFormat),
            (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
COBRANCA_PQ(char*, PQfname, (const PGresult* res, int field_num), (res, field_num))
COBRANCA_PQ(Oid, PQftype, (const PGresult* res, int field_num), (res, field_num))
COBRANCA_PQ(int, PQgetisnull, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
COBRANCA_PQ(int, PQgetlength, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
COBRANCA_PQ(char*, PQgetvalue, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
COBRANCA_PQ(int, PQnfields, (const PGresult* res), (res))
COBRANCA_PQ(int, PQntuples, (const PGresult* res), (res))
COBRANCA_PQ(PGresult*, PQprepare,
            (PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes),
            (conn, stmtName, query, nParams, paramTypes))
COBRANCA_PQ(char*, PQresultErrorField, (const PGresult* res, int fieldcode), (res, fieldcode))
COBRANCA_PQ(char*, PQresultErrorMessage, (const PGresult* res), (res))
COBRANCA_PQ(ExecStatusType, PQresultStatus, (const PGresult* res), (res))
COBRANCA_PQ(ConnStatusType, PQstatus, (const PGconn* conn), (conn))
COBRANCA_PQ(PGTransactionStatusType, PQtransactionStatus, (const PGconn* conn), (conn))
COBRANCA_PQ(unsigned char*, PQunescapeBytea, (const unsigned char* strtext, size_t* retbuflen), (strtext, retbuflen))

}  // extern "C"
