/*
 * Turns a ProgID into a live object, whether its class is a factory in this process, a loaded
 * library or a program to start. findClass() fills a ClassEntry from the built-in table, else from
 * the registry, and create() chooses the way by its server kind. getObject() also loads a file
 * into the new object, while getActiveObject() hands out only what announceObject() stored.
 * registerServer() writes the keys that findClass() and classOfFile() read, and serverMain() is
 * the far end of createFromProgram().
 */
#include "platform/automation/classes.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/automation/cabi.h"
#include "platform/registry.h"

extern char** environ;

namespace ql::automation {

namespace {

constexpr uint32_t ClassesRoot = RegRootFirst;
// The first number after the standard streams. Both sides depend on it: createFromProgram() puts
// the socket there and serverMain() opens its channel on it.
constexpr int EmbeddingFd = 3;

enum class Server { BuiltIn, Library, Program };

// The server kind decides which fields count: a built-in class uses factory, the other two use
// path and clsid. A program without a clsid is asked for by its progId.
struct ClassEntry {
  std::string progId;
  Server server = Server::BuiltIn;
  std::string path = {};  // the library or the program
  std::string clsid = {};
  ClassFactory factory = {};
};

// Changes only ASCII letters, so ".txt" becomes ".TXT" and bytes of UTF-8 sequences stay as they
// are. Keys must pass through here both when stored and when looked up.
std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return out;
}

// running holds full references, so an announced object lives until another is announced under the
// same ProgID. Libraries stay loaded because objects made by them call through tables inside them.
struct Process {
  std::map<std::string, ClassEntry> builtIn;    // by folded ProgID
  std::map<std::string, std::string> extensions;  // folded ".ext" → ProgID
  std::map<std::string, ObjectRef> running;     // by folded ProgID
  std::map<std::string, void*> libraries;       // loaded once, never unloaded
};

Process& process() {
  static Process p;
  return p;
}

void addClass(ClassEntry entry, std::string extension) {
  if (!extension.empty()) process().extensions[folded(extension)] = entry.progId;
  // Both keys are taken from entry before it is moved. Adding the same ProgID again replaces the
  // earlier class.
  process().builtIn[folded(entry.progId)] = std::move(entry);
}

// The default value of a key below the classes root; empty when absent.
std::string defaultValue(std::string_view key) { return defaultText(RegistryStore::shared(), ClassesRoot, key); }

// The class of a ProgID: built in, else as registered.
bool findClass(std::string_view progId, ClassEntry& entry) {
  if (progId.empty()) return false;
  if (auto at = process().builtIn.find(folded(progId)); at != process().builtIn.end()) {
    entry = at->second;
    return true;
  }
  if (progId.find('\\') != std::string_view::npos) return false;  // a name, never a key path
  entry = ClassEntry{std::string(progId)};
  entry.clsid = defaultValue(std::string(progId) + "\\CLSID");
  // The class id becomes part of the next key, where a backslash would lead to a different one.
  if (entry.clsid.empty() || entry.clsid.find('\\') != std::string::npos) return false;
  // A library is preferred when both servers are registered. For "Demo.App" the path is read from
  // Demo.App\CLSID, then CLSID\<id>\InprocServer32, then LocalServer32; with neither, the class
  // counts as unknown.
  entry.path = defaultValue("CLSID\\" + entry.clsid + "\\InprocServer32");
  entry.server = Server::Library;
  if (entry.path.empty()) {
    entry.path = defaultValue("CLSID\\" + entry.clsid + "\\LocalServer32");
    entry.server = Server::Program;
  }
  return !entry.path.empty();
}

void announceFromLibrary(const char* progId, qa_object* object) {
  if (progId && object) announceObject(progId, importObject(object));
}

// Has static storage, so a library may keep the pointer it is given.
const qa_host libraryHost{announceFromLibrary};

bool createFromLibrary(const ClassEntry& cls, ObjectRef& object, CallFailure& failure) {
  // A failed load leaves the slot null, so the next request tries again. Map references stay valid
  // if loading adds other entries.
  void*& handle = process().libraries[cls.path];
  // RTLD_NOW makes a missing symbol fail here rather than at a later call; RTLD_LOCAL keeps the
  // equally named exports of several libraries apart.
  if (!handle) handle = ::dlopen(cls.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return failWith(failure, Fail::ClassUnknown);
  using Create = qa_object* (*)(const char*);
  using SetHost = void (*)(const qa_host*);
  auto create = reinterpret_cast<Create>(::dlsym(handle, "quillane_create_object"));
  // Set before the object is made, so that it can announce itself while being created.
  if (auto setHost = reinterpret_cast<SetHost>(::dlsym(handle, "quillane_set_host"))) setHost(&libraryHost);
  qa_object* made = create ? create(cls.clsid.c_str()) : nullptr;
  if (!made) return failWith(failure, Fail::ClassUnknown);
  object = std::make_shared<CObject>(made);
  // The count goes 1, 2, 1; releasing before the wrapper exists would destroy the object.
  made->vt->release(made);  // the wrapper holds its own reference
  return true;
}

// Starts the program of the class with its end of a new socket on fd 3.
// Only an absolute path to an executable file is started, from an
// argument vector, never through a shell.
bool createFromProgram(const ClassEntry& cls, ObjectRef& object, CallFailure& failure) {
  struct stat st;
  // The check for a regular file is needed besides X_OK, which a directory can pass too.
  if (cls.path.empty() || cls.path[0] != '/' || ::stat(cls.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      ::access(cls.path.c_str(), X_OK) != 0)
    return failWith(failure, Fail::ClassUnknown);
  int sv[2];
  // With close-on-exec on both ends the program gets no copy of ours. If it did, it would hold its
  // own connection open and never see us close it.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return failWith(failure, Fail::ClassUnknown);
  int childEnd = sv[1];
  if (childEnd == EmbeddingFd) {  // dup2 onto itself would keep close-on-exec
    childEnd = ::fcntl(sv[1], F_DUPFD_CLOEXEC, EmbeddingFd + 1);
    ::close(sv[1]);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate loses close-on-exec, so it alone reaches the program. Should sv[0] be 3, only
  // the child's copy is replaced.
  posix_spawn_file_actions_adddup2(&actions, childEnd, EmbeddingFd);
  std::string embedding = "-Embedding";
  std::vector<char*> argv{const_cast<char*>(cls.path.c_str()), embedding.data(), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, cls.path.c_str(), &actions, nullptr, argv.data(), environ);
  // The child's end is closed here next, even after a failed start: while we held it open, reading
  // sv[0] would not show that the program had gone.
  posix_spawn_file_actions_destroy(&actions);
  ::close(childEnd);
  if (spawned != 0) {
    ::close(sv[0]);
    return failWith(failure, Fail::ClassUnknown);
  }
  // The channel now owns the socket and the process. After success the returned proxy keeps it
  // alive; after failure it goes at return, closing the socket and reaping the program.
  auto channel = std::make_shared<Channel>(sv[0], pid);
  if (!channel->create(cls.clsid.empty() ? cls.progId : cls.clsid, object, failure)) {
    // A program that ends before its first answer never acted as a server, so the caller hears of
    // an unknown class instead of a lost one.
    if (failure.number == Fail::ServerGone) failWith(failure, Fail::ClassUnknown);
    return false;
  }
  return true;
}

bool create(const ClassEntry& cls, ObjectRef& object, CallFailure& failure) {
  switch (cls.server) {
    case Server::BuiltIn:
      object = cls.factory();
      return object ? true : failWith(failure, Fail::ClassUnknown);
    case Server::Library: return createFromLibrary(cls, object, failure);
    case Server::Program: return createFromProgram(cls, object, failure);
  }
  return false;
}

std::string classOfFile(std::string_view path) {
  const std::string ext = std::filesystem::path(path).extension().string();
  // Neither an empty extension nor a lone dot names a class. Only the last part counts: "a.tar.gz"
  // is looked up as ".gz".
  if (ext.size() < 2) return {};
  if (auto at = process().extensions.find(folded(ext)); at != process().extensions.end()) return at->second;
  return defaultValue(ext);
}

bool setDefault(RegistryStore& store, const std::string& key, std::string_view value) {
  uint32_t handle = 0;
  int32_t disposition = 0;
  if (store.createKey(ClassesRoot, key, RegAccess::All, handle, disposition) != RegCode::Done) return false;
  // The empty name is the key's default value, the one findClass() reads. The handle is closed
  // whether or not the write succeeds.
  const bool done = store.setValue(handle, "", RegValue{1, std::string(value)}) == RegCode::Done;
  store.closeKey(handle);
  return done;
}

std::string ownPath() {
  std::error_code ec;
  // The error code form gives an empty path on failure instead of throwing.
  return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

}  // namespace

void addBuiltInClass(std::string progId, ClassFactory factory, std::string extension) {
  ClassEntry e{progId, Server::BuiltIn};
  e.factory = std::move(factory);
  addClass(std::move(e), std::move(extension));
}

void addLibraryClass(std::string progId, std::string path, std::string extension) {
  addClass(ClassEntry{progId, Server::Library, std::move(path)}, std::move(extension));
}

void addProgramClass(std::string progId, std::string path, std::string extension) {
  addClass(ClassEntry{progId, Server::Program, std::move(path)}, std::move(extension));
}

bool createObject(std::string_view progId, ObjectRef& object, CallFailure& failure) {
  ClassEntry cls;
  if (!findClass(progId, cls)) return failWith(failure, Fail::ClassUnknown);
  return create(cls, object, failure);
}

// A given progId overrides the file's extension. The caller's object is set only once the load has
// succeeded, so a failure leaves it as it was.
bool getObject(std::string_view path, std::string_view progId, ObjectRef& object, CallFailure& failure) {
  const std::string cls = progId.empty() ? classOfFile(path) : std::string(progId);
  if (cls.empty()) return failWith(failure, Fail::NoClassForFile);
  ObjectRef made;
  if (!createObject(cls, made, failure)) return false;
  std::vector<Variant> args{Variant::ofString(std::string(path))};
  Variant ignored;
  if (!made->invoke("", Kind::Load, args, ignored, failure)) return false;
  object = made;
  return true;
}

bool getActiveObject(std::string_view progId, ObjectRef& object, CallFailure& failure) {
  auto at = process().running.find(folded(progId));
  if (at == process().running.end()) return failWith(failure, Fail::ClassUnknown);
  object = at->second;
  return true;
}

void announceObject(std::string_view progId, const ObjectRef& object) {
  process().running[folded(progId)] = object;
}

// Stops at the first key that cannot be written; those before it stay. cls.local decides under
// which server key the path goes.
bool registerServer(RegistryStore& store, const ServerClass& cls, std::string_view path) {
  const std::string key = "CLSID\\" + cls.clsid;
  return setDefault(store, cls.progId + "\\CLSID", cls.clsid) && setDefault(store, key + "\\ProgID", cls.progId) &&
         setDefault(store, key + (cls.local ? "\\LocalServer32" : "\\InprocServer32"), path) &&
         (cls.extension.empty() || setDefault(store, cls.extension, cls.progId)) &&
         (cls.typeLib.empty() || setDefault(store, key + "\\TypeLib", cls.typeLib));
}

bool unregisterServer(RegistryStore& store, const ServerClass& cls) {
  const std::string key = "CLSID\\" + cls.clsid;
  bool failed = false;
  // After one StoreFailed no further key is tried. Other codes are passed over, so the list can
  // name both server keys though registration writes one.
  auto drop = [&](const std::string& k) { failed = failed || store.deleteKey(ClassesRoot, k) == RegCode::StoreFailed; };
  for (const std::string& k : {key + "\\ProgID", key + "\\LocalServer32", key + "\\InprocServer32",
                               key + "\\TypeLib", key, cls.progId + "\\CLSID", cls.progId})
    drop(k);
  // An extension since taken over by another class is left to it.
  if (!cls.extension.empty() && folded(defaultValue(cls.extension)) == folded(cls.progId)) drop(cls.extension);
  return !failed;
}

int serverMain(int argc, char** argv, const ServerClass& cls, ClassFactory factory) {
  const std::string option = argc > 1 ? folded(argv[1]) : "";
  if (option == "/REGSERVER" || option == "-REGSERVER") {
    if (registerServer(RegistryStore::shared(), cls, ownPath())) return 0;
    std::fprintf(stderr, "%s: cannot write the registry store\n", argv[0]);
    return 1;
  }
  if (option == "/UNREGSERVER" || option == "-UNREGSERVER") {
    if (unregisterServer(RegistryStore::shared(), cls)) return 0;
    std::fprintf(stderr, "%s: cannot write the registry store\n", argv[0]);
    return 1;
  }
  if (option == "-EMBEDDING" || option == "/EMBEDDING") {
    auto channel = std::make_shared<Channel>(EmbeddingFd);
    // The class id is ignored because the program serves a single class.
    channel->serveWith([&](std::string_view) { return factory(); });
    // Returns when the last lent object is released or the client closes the socket, and the
    // process ends with it.
    channel->run();
    return 0;
  }
  std::fprintf(stderr, "usage: %s /RegServer | /unregserver\n", argv[0]);
  return 2;
}

}  // namespace ql::automation
