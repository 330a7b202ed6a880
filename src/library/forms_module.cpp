/*
 * Finds the forms shared object on disk, opens it once per process and hands out its table of
 * entries. forms_module() runs load() under a once flag, and load() tries the paths that
 * forms_module_candidates() builds from the folder of own_file(). The first candidate that exists
 * decides the outcome: if it does not open or match this build, later ones are not tried. The
 * outcome stays in statics, so a later call gets the same table or the same error text.
 */
#include "library/forms_module.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <mutex>
#include <system_error>

#ifndef COBRANCA_FORMS_BUILD_TAG
#define COBRANCA_FORMS_BUILD_TAG "cobranca"
#endif
#ifndef COBRANCA_BIN_TO_FORMS_DIR
#define COBRANCA_BIN_TO_FORMS_DIR "../lib/cobranca"
#endif

namespace cobranca {

namespace {

// The file of the program or plug-in this code is linked into.
std::filesystem::path own_file() {
  Dl_info info{};
  link_map* map = nullptr;
  // The function's own address identifies the object that contains it, so the same code answers
  // the plug-in's path inside the plug-in.
  if (dladdr1(reinterpret_cast<const void*>(&own_file), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) &&
      map && map->l_name && *map->l_name)
    return map->l_name;
  // The main program has no name in the loader's list.
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe;
}

const forms::ModuleEntries* load(std::string& problem) {
  const auto candidates = forms_module_candidates();
  for (const auto& path : candidates) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      problem = "the forms module " + path.string() + " does not load: " + (why ? why : "unknown reason");
      return nullptr;
    }
    using EntryFn = const forms::ModuleEntries* (*)();
    auto entry = reinterpret_cast<EntryFn>(dlsym(handle, forms::kModuleEntryPoint));
    const forms::ModuleEntries* entries = entry ? entry() : nullptr;
    // The size is compared first: in a table of another shape, build_tag might not lie where this
    // struct expects it.
    if (!entries || entries->size != sizeof(forms::ModuleEntries) ||
        std::strcmp(entries->build_tag, COBRANCA_FORMS_BUILD_TAG) != 0) {
      problem = "the forms module " + path.string() + " belongs to another build of cobranca";
      return nullptr;
    }
    // The handle stays open, since closing it could unmap the code behind the entries.
    return entries;
  }
  std::string where;
  for (const auto& path : candidates) where += (where.empty() ? "" : ", ") + path.parent_path().string();
  problem = std::string("the forms module ") + forms::kModuleFile + " is missing (looked in " + where + ")";
  return nullptr;
}

}  // namespace

std::vector<std::filesystem::path> forms_module_candidates() {
  const auto folder = own_file().parent_path();
  if (folder.empty()) return {std::filesystem::path(forms::kModuleFile)};
  // With the default macro, a program in /usr/bin gets ../lib/cobranca folded to
  // /usr/lib/cobranca.
  return {folder / forms::kModuleFile, folder / "cobranca" / forms::kModuleFile,
          (folder / COBRANCA_BIN_TO_FORMS_DIR / forms::kModuleFile).lexically_normal()};
}

const forms::ModuleEntries& forms_module() {
  static std::once_flag once;
  static const forms::ModuleEntries* entries = nullptr;
  static std::string problem;
  std::call_once(once, [] { entries = load(problem); });
  if (!entries) throw FormsModuleError(problem);
  return *entries;
}

}  // namespace cobranca
