/*
 * Proves that the server is registered before naming its home. The subkeys of CLSID are walked for
 * the first matching class that has a LocalServer32 key, and its path must be a regular file. That
 * path is only tested: the folder returned comes from homeFolder().
 */
#include "server/home.h"

#include <string>

#include "platform/paths.h"
#include "platform/registry.h"

namespace ql {

namespace {

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

// The default value of a key below CLSID; empty when it cannot be read.
bool defaultValue(RegistryStore& store, const std::string& key, std::string& value) {
  uint32_t handle = 0;
  // False means only that the key cannot be opened; an unreadable value still gives true with an
  // empty text.
  if (store.openKey(RegRootFirst, key, RegAccess::QueryValue, handle) != RegCode::Done) return false;
  RegValue v;
  value = store.queryValue(handle, "", v) == RegCode::Done ? v.data : std::string();
  store.closeKey(handle);
  while (!value.empty() && value.back() == '\0') value.pop_back();
  return true;
}

// The LocalServer32 path of the first class registered as clsLisp.
std::string registeredProgram() {
  RegistryStore& store = RegistryStore::shared();
  uint32_t classes = 0;
  if (store.openKey(RegRootFirst, "CLSID", RegAccess::EnumerateSubKeys, classes) != RegCode::Done) return {};
  std::string found, name, keyClass, progId;
  for (uint32_t i = 0; store.enumKey(classes, i, name, keyClass) == RegCode::Done; ++i) {
    if (!defaultValue(store, "CLSID\\" + name + "\\ProgID", progId) || upper(progId) != "QUILLANE.CLSLISP")
      continue;
    // A matching class without this key does not end the search, so a later registration can still
    // supply the path.
    if (defaultValue(store, "CLSID\\" + name + "\\LocalServer32", found)) break;
  }
  store.closeKey(classes);
  return found;
}

}  // namespace

std::filesystem::path FindServerHomeDir(Host& host) {
  const std::string program = registeredProgram();
  std::error_code ignored;
  // With the error code given, a path that cannot be examined counts as missing instead of
  // throwing.
  if (!program.empty() && std::filesystem::is_regular_file(program, ignored)) return homeFolder();
  host.message(u"Не могу найти Home-Директорию ActiveX-Сервера.");
  return {};
}

}  // namespace ql
