// The test class as a class library.
#include <cstring>

#include "automation/testobject.h"
#include "platform/automation/cabi.h"

using namespace ql::automation;

namespace {
const qa_host* host = nullptr;
}

extern "C" __attribute__((visibility("default"))) void quillane_set_host(const qa_host* h) { host = h; }

extern "C" __attribute__((visibility("default"))) qa_object* quillane_create_object(const char* clsid) {
  if (clsid && *clsid && std::strcmp(clsid, testing::TestClsid) != 0) return nullptr;
  auto object = std::make_shared<testing::TestObject>([](const ObjectRef& self) {
    if (!host) return;
    qa_object* lent = exportObject(self);
    host->announce("Quillane.TestObject", lent);
    lent->vt->release(lent);
  });
  return exportObject(object);
}
