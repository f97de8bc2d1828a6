// The registry store: keys and values in one SQLite database
// ($QUILLANE_REGISTRY, else $XDG_CONFIG_HOME/quillane/registry.db, made on
// first use), shared by the REG* builtins, the automation layer, the server
// and the installer. The six root keys keep their numbers &H80000000 to
// &H80000005; opened keys are small numbers in this process's table, each
// with its access mask. Names compare case-blind and keep their case;
// subkeys list by name, values in the order they were made. Every call is
// one transaction and answers a Windows-style code (0 done).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace ql {

namespace RegCode {
constexpr int32_t Done = 0, NotFound = 2, AccessDenied = 5, BadHandle = 6, MoreData = 234,
                  NoMoreItems = 259, StoreFailed = 1016, KeyDeleted = 1018;
}

namespace RegAccess {
constexpr uint32_t QueryValue = 1, SetValue = 2, CreateSubKey = 4, EnumerateSubKeys = 8,
                   All = 0xF003F;
}

constexpr uint32_t RegRootFirst = 0x80000000u, RegRootLast = 0x80000005u;

struct RegValue {
  int32_t type = 0;
  std::string data;
};

class RegistryStore {
 public:
  // Opens (and makes) the store at `path`; a store that cannot be opened
  // answers StoreFailed to every call.
  explicit RegistryStore(const std::filesystem::path& path);
  ~RegistryStore();
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  // The store of this process at the default place.
  static RegistryStore& shared();
  static std::filesystem::path defaultPath();

  // `subkey` is a "\"-separated path below the key `parent`; creating makes
  // missing keys on the way. disposition: 1 made, 2 existed.
  int32_t createKey(uint32_t parent, std::string_view subkey, uint32_t access, uint32_t& handle,
                    int32_t& disposition);
  int32_t openKey(uint32_t parent, std::string_view subkey, uint32_t access, uint32_t& handle);
  int32_t closeKey(uint32_t handle);
  // A key that has subkeys is not deleted (AccessDenied).
  int32_t deleteKey(uint32_t parent, std::string_view subkey);
  int32_t enumKey(uint32_t handle, uint32_t index, std::string& name, std::string& keyClass);
  int32_t enumValue(uint32_t handle, uint32_t index, std::string& name, RegValue& value);
  int32_t queryValue(uint32_t handle, std::string_view name, RegValue& value);
  int32_t setValue(uint32_t handle, std::string_view name, const RegValue& value);
  int32_t deleteValue(uint32_t handle, std::string_view name);

 private:
  struct OpenKey {
    int64_t id = 0;  // 0: a free slot
    uint32_t access = 0;
  };
  // The key row of a handle with the access asked, or a code.
  int32_t keyOf(uint32_t handle, uint32_t needed, int64_t& id);
  int32_t findPath(int64_t from, std::string_view subkey, bool create, int64_t& id, bool& made);
  uint32_t newHandle(int64_t id, uint32_t access);
  template <class Body>
  int32_t transaction(Body body);

  sqlite3* db_ = nullptr;
  bool storeFailed_ = false;  // a statement of the running transaction failed
  std::vector<OpenKey> handles_;
};

// The text of the default value of `parent`\`key`, without its terminating
// zero bytes; empty when the key or the value is missing.
std::string defaultText(RegistryStore& store, uint32_t parent, std::string_view key);

}  // namespace ql
