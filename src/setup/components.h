// What tellisk and morrick share about the registry store and the class
// libraries: the administrator test, the table of components delivered in
// lib/quillane with the type-library identifiers they register under, the
// scan of the registered classes, and the libraries' registration entries
// (quillane_register_server / quillane_unregister_server, 0 = done).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {
class RegistryStore;
}

namespace ql::setup {

// The root HKEY_CLASSES_ROOT of the store.
constexpr uint32_t ClassesRoot = 0x80000000u;

struct Component {
  std::string fileName;    // in lib/quillane
  std::string identifier;  // "{…}" of its type library
  bool found = false;      // registered with a server file that exists
  std::string serverPath;  // that file, when found
};

// The components this build delivers (the others live inside the programs).
std::vector<Component> ComponentTable();

// Creates and deletes "Quillane" under the classes root: false when the
// store cannot be written.
bool administratorTest(RegistryStore& store);

// Walks CLSID\*\InprocServer32 and \TypeLib, marking the rows whose
// identifier is registered (letter case counts) with an existing server
// file. `showKey` is told each key name. False when CLSID cannot be had.
bool scanRegisteredClasses(RegistryStore& store, std::vector<Component>& table,
                           const std::function<void(const std::string&)>& showKey);

// Calls the library's entry point: its result, or -1 when the library or
// the entry point cannot be loaded.
int32_t registerLibrary(const std::filesystem::path& library);
int32_t unregisterLibrary(const std::filesystem::path& library);

// True when `path` lies inside `folder` (both taken as they resolve).
bool liesIn(const std::filesystem::path& path, const std::filesystem::path& folder);

// A prefix given on the command line: absolute, without "." or ".."
// components or a trailing slash.
std::filesystem::path prefixArgument(const char* argument);

}  // namespace ql::setup
