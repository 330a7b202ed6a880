/*
 * Keeps one Library for the process behind a function-local pointer. global() creates it when
 * absent, so using it after shutdown() builds a fresh object that needs DBSyncXE again.
 */
#include "library/library.h"

namespace cobranca {
namespace {
std::unique_ptr<Library>& global_ref() {
  static std::unique_ptr<Library> instance;
  return instance;
}
}  // namespace

Library::Library() = default;

Library& Library::global() {
  auto& g = global_ref();
  if (!g) g = std::make_unique<Library>();
  return *g;
}

bool Library::exists() { return global_ref() != nullptr; }

void Library::shutdown() { global_ref().reset(); }

void Library::DBSyncXE(std::string_view connection_block) {
  session_.connect(parse_connection_block(connection_block));
}

}  // namespace cobranca
