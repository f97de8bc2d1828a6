/*
 * Works on the registry store and on the class libraries for setup. ComponentTable gives rows
 * marked as not found, and scanRegisteredClasses fills them from the store. Registering and
 * unregistering both go through callEntry, which loads a library, calls one entry and unloads it.
 * The path helpers at the end compare and tidy folders.
 */
#include "setup/components.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/registry.h"

namespace fs = std::filesystem;

namespace ql::setup {

namespace {

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int32_t callEntry(const fs::path& library, const char* entry, bool withPath) {
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  // RTLD_NOW makes a library with unresolved functions fail here, as -1, instead of in the middle
  // of its registration.
  if (!handle) return -1;
  int32_t result = -1;
  if (void* symbol = ::dlsym(handle, entry)) {
    // The flag picks the function type of the call, so it must agree with how the library defines
    // that entry.
    if (withPath)
      result = reinterpret_cast<int32_t (*)(const char*)>(symbol)(library.c_str());
    else
      result = reinterpret_cast<int32_t (*)()>(symbol)();
  }
  ::dlclose(handle);
  return result;
}

}  // namespace

std::vector<Component> ComponentTable() {
  return {{"libplinder.so", "{5C1E7A42-3B9D-4F6E-A8D1-2E7C9B40F114}", false, {}}};
}

bool administratorTest(RegistryStore& store) {
  uint32_t handle = 0;
  int32_t disposition = 0;
  if (store.createKey(ClassesRoot, "Quillane", RegAccess::All, handle, disposition) != RegCode::Done) return false;
  store.closeKey(handle);
  return store.deleteKey(ClassesRoot, "Quillane") == RegCode::Done;
}

bool scanRegisteredClasses(RegistryStore& store, std::vector<Component>& table,
                           const std::function<void(const std::string&)>& showKey) {
  // A new store has no CLSID yet: it is made, as the system's always exists.
  uint32_t clsid = 0;
  int32_t disposition = 0;
  if (store.createKey(ClassesRoot, "CLSID", RegAccess::All, clsid, disposition) != RegCode::Done) return false;
  std::string name, keyClass;
  for (uint32_t index = 0; store.enumKey(clsid, index, name, keyClass) == RegCode::Done; ++index) {
    showKey(name);
    const std::string server = defaultText(store, ClassesRoot, "CLSID\\" + name + "\\InprocServer32");
    if (server.empty()) continue;
    const std::string typeLib = defaultText(store, ClassesRoot, "CLSID\\" + name + "\\TypeLib");
    if (typeLib.empty()) continue;
    for (Component& row : table) {
      // The first class with an existing file wins a row. One whose file is missing leaves the row
      // open for a later class with the same identifier.
      if (row.identifier != typeLib || row.found || !fileExists(server)) continue;
      row.found = true;
      row.serverPath = server;
      break;
    }
  }
  store.closeKey(clsid);
  return true;
}

int32_t registerLibrary(const fs::path& library) { return callEntry(library, "quillane_register_server", true); }

int32_t unregisterLibrary(const fs::path& library) {
  return callEntry(library, "quillane_unregister_server", false);
}

// Compares whole components, not characters: "/opt/quill2" does not lie in "/opt/quill", though
// the text begins alike. A folder lies in itself.
bool liesIn(const fs::path& path, const fs::path& folder) {
  std::error_code error;
  const fs::path file = fs::weakly_canonical(path, error);
  const fs::path root = fs::weakly_canonical(folder, error);
  if (error) return false;
  auto f = file.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++f) {
    if (r->empty()) continue;  // the trailing "" of a path ending in "/"
    if (f == file.end() || *f != *r) return false;
  }
  return true;
}

fs::path prefixArgument(const char* argument) {
  fs::path prefix = fs::absolute(argument).lexically_normal();
  // After normalising, "/opt/q/" still ends in a slash and has no file name, so its parent
  // "/opt/q" is taken. The root "/" is kept as it is.
  if (!prefix.has_filename() && prefix.has_parent_path() && prefix != prefix.root_path()) prefix = prefix.parent_path();
  return prefix;
}

}  // namespace ql::setup
