// Shared pieces of the fuzz targets: a scratch folder for the files the readers take by path, the
// embedded ERP databases they run against, and the layout chosen by the input's first line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "common/errors.h"
#include "host/erp_database.h"
#include "session/settings.h"

namespace cobranca::fuzz {

// Stops the run: libFuzzer keeps the input as a crash.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// An error text of the standard library (an index out of range, a failed conversion) rather than
// one of ours: it shows a reader that trusted its input.
inline bool is_library_fault(std::string_view what) {
  for (std::string_view mark : {"basic_string", "vector::", "stoi", "stol", "stod", "bad_variant_access",
                                "bad_optional_access", "std::", "out_of_range"})
    if (what.find(mark) != std::string_view::npos) return true;
  return false;
}

// The role password of the scratch databases (a test value, set before the library reads it).
inline void use_test_settings() { ::setenv("COBRANCA_ROLE_PASSWORD", "fuzz-role-password", 0); }

// A folder of this process, removed at exit.
inline const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "cobranca-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) fail("cannot create the scratch folder");
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return dir;
}

inline std::string write_scratch(const std::string& name, std::string_view bytes) {
  const std::string path = (scratch() / name).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail("cannot write a scratch file");
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) fail("short write");
  std::fclose(f);
  return path;
}

// A new ERP database in the scratch folder: the schema and routines, with the demo data or empty.
inline std::string make_database(const std::string& name, bool demo) {
  use_test_settings();
  const std::string path = (scratch() / name).string();
  host::init_database(path, demo, Settings::load());
  return path;
}

// "SUFFIX[ options]\n" then the file: the first line names the layout and the run's options.
struct Selection {
  std::string_view layout;
  std::string_view options;
  std::string_view body;
  bool has(std::string_view option) const { return options.find(option) != std::string_view::npos; }
};

inline Selection select(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  Selection s;
  const std::size_t nl = in.find('\n');
  const std::string_view first = in.substr(0, nl);
  s.body = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);
  const std::size_t sp = first.find(' ');
  s.layout = first.substr(0, sp);
  if (sp != std::string_view::npos) s.options = first.substr(sp + 1);
  return s;
}

}  // namespace cobranca::fuzz
