// Classes by ProgID (compared case-blind): first those the program builds
// in, then the registry store's rows under &H80000000 — "<ProgID>\CLSID",
// "CLSID\{…}\InprocServer32" (a class library) or "LocalServer32" (a server
// program started with its end of a socketpair on fd 3 as {path,
// "-Embedding"}), and ".ext" naming the class of a file. Only the program a
// class registers is ever started. Also the process's table of running
// objects, and what a server program needs to register itself and serve.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/automation/channel.h"

namespace ql {
class RegistryStore;
}

namespace ql::automation {

using ClassFactory = std::function<ObjectRef()>;

// Classes this program carries: made by a function, or a library or a
// server program at a known path. `extension` (".txt") names files of it.
void addBuiltInClass(std::string progId, ClassFactory factory, std::string extension = {});
void addLibraryClass(std::string progId, std::string path, std::string extension = {});
void addProgramClass(std::string progId, std::string path, std::string extension = {});

bool createObject(std::string_view progId, ObjectRef& object, CallFailure& failure);
// A new object of the class (given, else the one of the file's extension)
// loaded from the file.
bool getObject(std::string_view path, std::string_view progId, ObjectRef& object, CallFailure& failure);
// The object announced under the class in this process.
bool getActiveObject(std::string_view progId, ObjectRef& object, CallFailure& failure);
void announceObject(std::string_view progId, const ObjectRef& object);

// The registration rows of a class; false when the store cannot be written.
struct ServerClass {
  std::string progId;
  std::string clsid;  // "{…}"
  bool local = true;  // LocalServer32, else InprocServer32
  std::string extension;
  std::string typeLib;  // "{…}" of the type library, written as the class's TypeLib row
};
bool registerServer(RegistryStore& store, const ServerClass& cls, std::string_view path);
bool unregisterServer(RegistryStore& store, const ServerClass& cls);

// The main routine of a server program: "/RegServer" and "/unregserver"
// (any case, "-" as well as "/") write or remove the rows with the
// program's own path; "-Embedding" serves the socket on fd 3 until the
// client lets go. The exit code.
int serverMain(int argc, char** argv, const ServerClass& cls, ClassFactory factory);

}  // namespace ql::automation
