// libplinder.so: the class "Plinder.uploadFilen" with its one method
// SaveData(Dat), served in-process through the automation layer, and the
// library's C entries:
//   quillane_create_object(clsid)     a new uploadFilen (the class's CLSID, or "")
//   quillane_register_server(path)    writes the class's registry rows (path:
//                                     the library; null or "" for its own path)
//   quillane_unregister_server()      removes them
//   plinder_save_data(bytes, count)   SaveData for C callers
//   plinder_save_user_data(bytes, count, user)
//                                     SaveData for a front end that serves
//                                     logged-in users: a target outside the
//                                     user's own folder is refused (-1)
// The registration entries answer 0 when done. The library keeps no state
// between calls, so it may be unloaded whenever no object is alive.
#include <dlfcn.h>

#include "platform/automation/cabi.h"
#include "platform/automation/classes.h"
#include "platform/failures.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "upload/form.h"
#include "upload/saver.h"

#define PLINDER_EXPORT extern "C" __attribute__((visibility("default")))

namespace ql::upload {

namespace {

using namespace automation;

const ServerClass UploadClass{"Plinder.uploadFilen", "{5C1E7A42-3B9D-4F6E-A8D1-2E7C9B40F113}", false, {},
                              "{5C1E7A42-3B9D-4F6E-A8D1-2E7C9B40F114}"};

// The bytes of Dat: each element an integer 0…255.
int32_t bytesOf(const Variant& dat, std::vector<uint8_t>& bytes) {
  bytes.reserve(dat.items.size());
  for (const Variant& item : dat.items) {
    int64_t value = 0;
    switch (item.type) {
      case VarType::Byte:
      case VarType::I2:
      case VarType::I4: value = item.i; break;
      case VarType::R4:
      case VarType::R8:
        if (item.d != double(int64_t(item.d))) return Failure::BadCall;
        value = int64_t(item.d);
        break;
      default: return Fail::TypeMismatch;
    }
    if (value < 0 || value > 255) return Failure::BadCall;
    bytes.push_back(uint8_t(value));
  }
  return Stored;
}

int32_t saveVariant(const Variant& dat) {
  if (!dat.isArray()) return NotAnArray;
  std::vector<uint8_t> bytes;
  if (int32_t failure = bytesOf(dat, bytes)) return failure;
  return saveData(bytes, homeFolder());
}

class UploadFilen : public Dispatch {
 public:
  bool invoke(std::string_view member, int32_t kind, std::span<Variant> args, Variant& result,
              CallFailure& failure) override {
    if (!sameName(member, "SaveData") || !(kind & (Kind::Method | Kind::Get))) return failWith(failure, Fail::NoMember);
    if (args.size() != 1) return failWith(failure, Fail::ArgumentCount);
    const int32_t answer = saveVariant(args[0]);
    result = answer > 0 ? Variant::ofInt(answer) : Variant::ofShort(int16_t(answer));
    return true;
  }

  std::vector<MemberInfo> members() override {
    return {{"SaveData", Kind::Method, VarType::Variant, {{"Dat", VarType::Variant}}}};
  }
};

std::string ownPath() {
  Dl_info info{};
  return dladdr(reinterpret_cast<void*>(&saveVariant), &info) && info.dli_fname ? info.dli_fname : "";
}

}  // namespace

}  // namespace ql::upload

using namespace ql;
using namespace ql::upload;

PLINDER_EXPORT qa_object* quillane_create_object(const char* clsid) {
  if (clsid && *clsid && !automation::sameName(clsid, UploadClass.clsid)) return nullptr;
  return automation::exportObject(std::make_shared<UploadFilen>());
}

PLINDER_EXPORT int quillane_register_server(const char* path) {
  const std::string library = path && *path ? path : ownPath();
  return !library.empty() && automation::registerServer(RegistryStore::shared(), UploadClass, library) ? 0 : 1;
}

PLINDER_EXPORT int quillane_unregister_server(void) {
  return automation::unregisterServer(RegistryStore::shared(), UploadClass) ? 0 : 1;
}

PLINDER_EXPORT int32_t plinder_save_data(const unsigned char* bytes, size_t count) {
  if (!bytes && count) return NotAnArray;
  return saveData({bytes, count}, homeFolder());
}

PLINDER_EXPORT int32_t plinder_save_user_data(const unsigned char* bytes, size_t count, const char* user) {
  if ((!bytes && count) || !user) return NotAnArray;
  const std::span<const uint8_t> body{bytes, count};
  if (!readForm(body).target.starts_with(u"usr_" + fromUtf8(user) + u"/")) return Incomplete;
  return saveData(body, homeFolder());
}
