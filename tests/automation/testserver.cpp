// The test class as the server program quillane-testserver.
#include "automation/testobject.h"
#include "platform/automation/classes.h"

using namespace ql::automation;

int main(int argc, char** argv) {
  const ServerClass cls{"Quillane.TestServer", testing::TestClsid, true, ".qltest", ""};
  return serverMain(argc, argv, cls, [] {
    return std::make_shared<testing::TestObject>(
        [](const ObjectRef& self) { announceObject("Quillane.TestServer", self); });
  });
}
