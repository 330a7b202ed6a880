// The global library object: lives from library start to LibExit and owns the database session.
#pragma once

#include <memory>
#include <string>

#include "session/session.h"

namespace cobranca {

class Library {
 public:
  Library();
  Session& session() { return session_; }

  // Short date format of the process, set at library start.
  std::string short_date_format = "dd/mm/yyyy";

  // The global object; created on first use (library start in the plug-in).
  static Library& global();
  static bool exists();
  // Frees the global object and its connections (LibExit).
  static void shutdown();

  // DBSyncXE: reads the connection block and opens the main connection.
  void DBSyncXE(std::string_view connection_block);

 private:
  Session session_;
};

}  // namespace cobranca
