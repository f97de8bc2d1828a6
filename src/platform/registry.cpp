/*
 * Keeps a tree of keys and their values in SQLite and lets callers reach it through handles. A
 * public operation that touches the database runs its body inside transaction, where keyOf turns
 * the handle into a row id, findPath walks a subkey path from there, and newHandle records the
 * result in this process's table. Bodies and helpers run their statements through step, which sets
 * storeFailed_ on failure; transaction reads that flag last and rolls back. Handles live in
 * memory, so other processes share the rows but not the handles.
 */
#include "platform/registry.h"

#include <sqlite3.h>

#include <cstdlib>
#include <system_error>

#include "platform/text.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

// The case-blind key of a name.
std::string foldedName(std::string_view name) { return toUtf8(toUpper(fromUtf8(name))); }

// One prepared statement, bound by position from 1, finalised on scope exit.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (db) sqlite3_prepare_v2(db, sql, -1, &s_, nullptr);
  }
  ~Statement() { sqlite3_finalize(s_); }
  Statement& bind(int i, int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  Statement& bind(int i, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes: callers bind temporaries such as
    // foldedName(part), which are gone before the statement is stepped.
    sqlite3_bind_text(s_, i, text.data(), int(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bindBlob(int i, std::string_view bytes) {
    sqlite3_bind_blob(s_, i, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or a failure.
  int step() { return s_ ? sqlite3_step(s_) : SQLITE_ERROR; }
  bool ok() const { return s_ != nullptr; }
  int64_t integer(int col) { return sqlite3_column_int64(s_, col); }
  std::string text(int col) {
    // SQLite owns this memory until the next step or finalise, so the bytes are copied; a
    // zero-length blob comes as a null pointer and gives an empty string.
    const void* p = sqlite3_column_blob(s_, col);
    return p ? std::string(static_cast<const char*>(p), std::size_t(sqlite3_column_bytes(s_, col))) : std::string();
  }

 private:
  sqlite3_stmt* s_ = nullptr;
};

// Steps a statement; a failure of the store marks the transaction failed.
int step(Statement& s, bool& failed) {
  int rc = s.step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) failed = true;
  return rc;
}

// Runs on each open, hence IF NOT EXISTS and OR IGNORE. The roots take ids 1 to 6, so further keys
// start at 7. AUTOINCREMENT gives a new value a seq above earlier ones, which is the order
// enumValue lists by; the UNIQUE pairs back the case-blind lookups and the upsert in setValue.
const char* const Schema =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
    " name TEXT NOT NULL, folded TEXT NOT NULL, class TEXT NOT NULL DEFAULT '',"
    " UNIQUE(parent, folded));"
    "CREATE TABLE IF NOT EXISTS vals(seq INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL,"
    " name TEXT NOT NULL, folded TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
    " UNIQUE(key, folded));"
    "INSERT OR IGNORE INTO keys(id, parent, name, folded) VALUES"
    " (1,0,'1','1'),(2,0,'2','2'),(3,0,'3','3'),(4,0,'4','4'),(5,0,'5','5'),(6,0,'6','6');";

}  // namespace

fs::path RegistryStore::defaultPath() {
  if (const char* own = std::getenv("QUILLANE_REGISTRY"); own && *own) return own;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  fs::path base = config && *config ? fs::path(config) : fs::path(std::getenv("HOME") ? std::getenv("HOME") : "") / ".config";
  return base / "quillane" / "registry.db";
}

RegistryStore& RegistryStore::shared() {
  static RegistryStore store(defaultPath());
  return store;
}

RegistryStore::RegistryStore(const fs::path& path) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use one
  // store at the same time; handles_ and storeFailed_ need the same care.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // A failed open can still hand back a connection that has to be closed; the null db_ then
    // makes transaction answer StoreFailed.
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  // Set before the schema runs, since that writes too: a lock held by another process is waited
  // for up to ten seconds.
  sqlite3_busy_timeout(db_, 10000);
  if (sqlite3_exec(db_, Schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

RegistryStore::~RegistryStore() { sqlite3_close(db_); }

template <class Body>
int32_t RegistryStore::transaction(Body body) {
  // IMMEDIATE takes the write lock at once, so no other process can write between a body's reads
  // and its own writes. Transactions do not nest: a body that called createKey, say, would meet a
  // failing BEGIN and get StoreFailed.
  if (!db_ || sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
    return RegCode::StoreFailed;
  storeFailed_ = false;
  int32_t code = body();
  // The flag outranks the body's code: a failed SELECT looks like a missing row to keyOf, which
  // says KeyDeleted, and here becomes StoreFailed. Refusals such as NotFound commit, having
  // changed no row.
  if (storeFailed_) code = RegCode::StoreFailed;
  const char* end = code == RegCode::StoreFailed ? "ROLLBACK" : "COMMIT";
  if (sqlite3_exec(db_, end, nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return RegCode::StoreFailed;
  }
  return code;
}

int32_t RegistryStore::keyOf(uint32_t handle, uint32_t needed, int64_t& id) {
  if (handle >= RegRootFirst && handle <= RegRootLast) {
    // 0x80000002 gives id 3. Roots have no access mask, so needed is not tested for them.
    id = int64_t(handle - RegRootFirst) + 1;
    return RegCode::Done;
  }
  if (handle == 0 || handle > handles_.size() || handles_[handle - 1].id == 0) return RegCode::BadHandle;
  const OpenKey& k = handles_[handle - 1];
  if ((k.access & needed) != needed) return RegCode::AccessDenied;
  Statement s(db_, "SELECT 1 FROM keys WHERE id=?");
  s.bind(1, k.id);
  if (step(s, storeFailed_) != SQLITE_ROW) return RegCode::KeyDeleted;
  id = k.id;
  return RegCode::Done;
}

int32_t RegistryStore::findPath(int64_t from, std::string_view subkey, bool create, int64_t& id, bool& made) {
  id = from;
  made = false;
  while (!subkey.empty()) {
    const std::size_t cut = subkey.find('\\');
    const std::string_view part = subkey.substr(0, cut);
    subkey = cut == std::string_view::npos ? std::string_view() : subkey.substr(cut + 1);
    // Empty parts are skipped, so "\A\\B\" walks like "A\B"; an empty path ends at from itself
    // with made false.
    if (part.empty()) continue;
    Statement find(db_, "SELECT id FROM keys WHERE parent=? AND folded=?");
    find.bind(1, id).bind(2, foldedName(part));
    if (step(find, storeFailed_) == SQLITE_ROW) {
      id = find.integer(0);
      made = false;
      continue;
    }
    if (!create) return RegCode::NotFound;
    Statement add(db_, "INSERT INTO keys(parent, name, folded) VALUES(?,?,?)");
    add.bind(1, id).bind(2, part).bind(3, foldedName(part));
    step(add, storeFailed_);
    // If the insert failed this id is stale, but step has set storeFailed_ and the transaction
    // undoes what follows.
    id = sqlite3_last_insert_rowid(db_);
    made = true;
  }
  return RegCode::Done;
}

uint32_t RegistryStore::newHandle(int64_t id, uint32_t access) {
  // A closed slot is reused first: after closing handle 1 with 2 still open, the next key gets 1,
  // so a caller must drop a closed number.
  for (std::size_t i = 0; i < handles_.size(); ++i)
    if (handles_[i].id == 0) {
      handles_[i] = {id, access};
      return uint32_t(i + 1);
    }
  handles_.push_back({id, access});
  return uint32_t(handles_.size());
}

int32_t RegistryStore::createKey(uint32_t parent, std::string_view subkey, uint32_t access, uint32_t& handle,
                                 int32_t& disposition) {
  return transaction([&] {
    int64_t from, id;
    bool made;
    if (int32_t code = keyOf(parent, RegAccess::CreateSubKey, from)) return code;
    if (int32_t code = findPath(from, subkey, true, id, made)) return code;
    handle = newHandle(id, access);
    // made tells about the last part only: with A present, "A\B" gives 1 when B is new and 2 when
    // it was there.
    disposition = made ? 1 : 2;
    return RegCode::Done;
  });
}

int32_t RegistryStore::openKey(uint32_t parent, std::string_view subkey, uint32_t access, uint32_t& handle) {
  return transaction([&] {
    int64_t from, id;
    bool made;
    if (int32_t code = keyOf(parent, 0, from)) return code;
    if (int32_t code = findPath(from, subkey, false, id, made)) return code;
    handle = newHandle(id, access);
    return RegCode::Done;
  });
}

int32_t RegistryStore::closeKey(uint32_t handle) {
  if (handle >= RegRootFirst && handle <= RegRootLast) return RegCode::Done;
  if (handle == 0 || handle > handles_.size() || handles_[handle - 1].id == 0) return RegCode::BadHandle;
  handles_[handle - 1] = {};
  return RegCode::Done;
}

int32_t RegistryStore::deleteKey(uint32_t parent, std::string_view subkey) {
  return transaction([&] {
    int64_t from, id;
    bool made;
    if (int32_t code = keyOf(parent, 0, from)) return code;
    if (int32_t code = findPath(from, subkey, false, id, made)) return code;
    if (id == from && id <= 6) return RegCode::AccessDenied;  // a root stays
    Statement children(db_, "SELECT 1 FROM keys WHERE parent=? LIMIT 1");
    children.bind(1, id);
    if (step(children, storeFailed_) == SQLITE_ROW) return RegCode::AccessDenied;
    Statement dropValues(db_, "DELETE FROM vals WHERE key=?");
    dropValues.bind(1, id);
    step(dropValues, storeFailed_);
    Statement dropKey(db_, "DELETE FROM keys WHERE id=?");
    dropKey.bind(1, id);
    step(dropKey, storeFailed_);
    return RegCode::Done;
  });
}

int32_t RegistryStore::enumKey(uint32_t handle, uint32_t index, std::string& name, std::string& keyClass) {
  return transaction([&] {
    int64_t id;
    if (int32_t code = keyOf(handle, RegAccess::EnumerateSubKeys, id)) return code;
    Statement s(db_, "SELECT name, class FROM keys WHERE parent=? ORDER BY folded LIMIT 1 OFFSET ?");
    // The offset is counted afresh on each call, so deleting a key moves later ones down by one; a
    // loop must not advance its index after a deletion.
    s.bind(1, id).bind(2, int64_t(index));
    if (step(s, storeFailed_) != SQLITE_ROW) return RegCode::NoMoreItems;
    name = s.text(0);
    keyClass = s.text(1);
    return RegCode::Done;
  });
}

int32_t RegistryStore::enumValue(uint32_t handle, uint32_t index, std::string& name, RegValue& value) {
  return transaction([&] {
    int64_t id;
    if (int32_t code = keyOf(handle, RegAccess::QueryValue, id)) return code;
    Statement s(db_, "SELECT name, type, data FROM vals WHERE key=? ORDER BY seq LIMIT 1 OFFSET ?");
    s.bind(1, id).bind(2, int64_t(index));
    if (step(s, storeFailed_) != SQLITE_ROW) return RegCode::NoMoreItems;
    name = s.text(0);
    value = {int32_t(s.integer(1)), s.text(2)};
    return RegCode::Done;
  });
}

int32_t RegistryStore::queryValue(uint32_t handle, std::string_view name, RegValue& value) {
  return transaction([&] {
    int64_t id;
    if (int32_t code = keyOf(handle, RegAccess::QueryValue, id)) return code;
    Statement s(db_, "SELECT type, data FROM vals WHERE key=? AND folded=?");
    s.bind(1, id).bind(2, foldedName(name));
    if (step(s, storeFailed_) != SQLITE_ROW) return RegCode::NotFound;
    value = {int32_t(s.integer(0)), s.text(1)};
    return RegCode::Done;
  });
}

int32_t RegistryStore::setValue(uint32_t handle, std::string_view name, const RegValue& value) {
  return transaction([&] {
    int64_t id;
    if (int32_t code = keyOf(handle, RegAccess::SetValue, id)) return code;
    // An existing value keeps its place in the order.
    Statement s(db_,
                "INSERT INTO vals(key, name, folded, type, data) VALUES(?,?,?,?,?)"
                " ON CONFLICT(key, folded) DO UPDATE SET type=excluded.type, data=excluded.data");
    // The name keeps the letter case of its first writing, as the update touches type and data
    // only.
    s.bind(1, id).bind(2, name).bind(3, foldedName(name)).bind(4, int64_t(value.type)).bindBlob(5, value.data);
    step(s, storeFailed_);
    return RegCode::Done;
  });
}

int32_t RegistryStore::deleteValue(uint32_t handle, std::string_view name) {
  return transaction([&] {
    int64_t id;
    if (int32_t code = keyOf(handle, RegAccess::SetValue, id)) return code;
    Statement s(db_, "DELETE FROM vals WHERE key=? AND folded=?");
    s.bind(1, id).bind(2, foldedName(name));
    step(s, storeFailed_);
    // Counts the rows of the DELETE just run; if that failed, the flag overrides this code.
    return sqlite3_changes(db_) ? RegCode::Done : RegCode::NotFound;
  });
}

std::string defaultText(RegistryStore& store, uint32_t parent, std::string_view key) {
  uint32_t handle = 0;
  if (store.openKey(parent, key, RegAccess::QueryValue, handle) != RegCode::Done) return {};
  RegValue value;
  const bool found = store.queryValue(handle, "", value) == RegCode::Done;
  // Closed before the test so that the slot is freed on both paths.
  store.closeKey(handle);
  if (!found) return {};
  while (!value.data.empty() && value.data.back() == '\0') value.data.pop_back();
  return value.data;
}

}  // namespace ql
