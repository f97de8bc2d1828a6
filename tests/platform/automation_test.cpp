/*
 * Exercises automation objects served by a library inside this process and by a separate server
 * program, expecting the same behaviour from both. Objects are made by class name and driven
 * through invoke, which returns a success flag and fills in a result or a failure. Later tests
 * register the server in a scratch store, then check how processes start, stay alive through
 * references, end and get reaped. The library and program paths come from the QUILLANE_ macros,
 * and references must be dropped before child processes are counted.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "automation/support.h"
#include "automation/testobject.h"
#include "platform/automation/classes.h"
#include "platform/failures.h"
#include "platform/registry.h"

// POSIX leaves this declaration to the program; runServer passes it on so that the server gets
// this process's environment.
extern char** environ;

namespace ql::automation {
namespace {

namespace fs = std::filesystem;

// Initialised at namespace scope, ahead of the tests; the call matters more than the path it
// returns, hence maybe_unused.
[[maybe_unused]] const fs::path registry = testing::scratchRegistry();  // never the user's store

// The test class in-process and out-of-process alike.
class BothForms : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    addLibraryClass("Quillane.TestObject", QUILLANE_TESTOBJECT);
    addProgramClass("Quillane.TestServer", QUILLANE_TESTSERVER);
  }
  // The function returns a value, so it can't use an ASSERT_ macro: after a failure the test goes
  // on with whatever createObject left in the reference.
  ObjectRef make(const char* progId) {
    ObjectRef o;
    CallFailure f;
    EXPECT_TRUE(createObject(progId, o, f)) << f.number << " " << f.description;
    return o;
  }
  // Without a failure pointer the call is expected to succeed. With one, the outcome isn't checked
  // here, and the test must look at the number handed back.
  Variant call(const ObjectRef& o, const char* member, int32_t kind, std::vector<Variant> args,
               CallFailure* failure = nullptr) {
    Variant r;
    CallFailure f;
    bool done = o->invoke(member, kind, args, r, f);
    if (failure) *failure = f;
    else EXPECT_TRUE(done) << member << ": " << f.number << " " << f.description;
    return r;
  }
};

TEST_P(BothForms, PropertiesMethodsAndFailures) {
  ObjectRef o = make(GetParam());
  ASSERT_TRUE(o);
  // The name is written in lower case here and in capitals on the next line; both must reach the
  // same property.
  call(o, "text", Kind::Let, {Variant::ofString("Привет, мир")});
  EXPECT_EQ(call(o, "TEXT", Kind::Get, {}).s, "Привет, мир");
  // When an indexed property is set, the index comes first and the new value last.
  call(o, "Item", Kind::Let, {Variant::ofInt(3), Variant::ofDouble(2.5)});
  EXPECT_EQ(call(o, "Item", Kind::Get, {Variant::ofInt(3)}).d, 2.5);
  // Echo reports the type of each argument it received, so this also shows that types survive the
  // trip to another process.
  EXPECT_EQ(call(o, "Echo", Kind::Method, {Variant::ofInt(5), Variant::ofString("abc"), Variant::ofDouble(2.5)}).s,
            "LONG:5|BSTR:abc|DOUBLE:2.5");
  Variant names = call(o, "Names", Kind::Method, {});
  EXPECT_EQ(names.type, VarType::Array | VarType::String);
  ASSERT_EQ(names.items.size(), 2u);
  EXPECT_EQ(names.items[1].s, "Item");

  // One variable serves several calls, as call overwrites it with a fresh CallFailure each time.
  CallFailure f;
  call(o, "Fail", Kind::Method, {Variant::ofInt(1234), Variant::ofString("своя ошибка")}, &f);
  EXPECT_EQ(f.number, 1234);
  EXPECT_EQ(f.description, "своя ошибка");
  call(o, "NoSuch", Kind::Method, {}, &f);
  EXPECT_EQ(f.number, Fail::NoMember);
  EXPECT_EQ(f.description, failureText(Fail::NoMember));
  call(o, "Text", Kind::Get, {Variant::ofInt(1)}, &f);
  EXPECT_EQ(f.number, Fail::ArgumentCount);
}

TEST_P(BothForms, ObjectsComeBackWithTheirDefaultMember) {
  ObjectRef o = make(GetParam());
  Variant child = call(o, "Child", Kind::Method, {});
  ASSERT_EQ(child.type, VarType::Object);
  ASSERT_TRUE(child.object);
  // An empty member name asks for the default member.
  EXPECT_EQ(call(child.object, "", Kind::Get, {}).s, "child");
  // An object lent to the class comes back as the same object.
  // An object of the client lent to the class comes back as itself.
  auto mine = std::make_shared<testing::Named>("mine");
  // Comparing the pointers checks identity: a copy or a proxy around the same object would not be
  // equal to it.
  call(o, "Link", Kind::Let, {Variant::ofObject(mine)});
  EXPECT_EQ(call(o, "Link", Kind::Get, {}).object, mine);
  Variant date = call(o, "Value", Kind::Method, {Variant::ofString("date")});
  EXPECT_EQ(date.type, VarType::Date);
  EXPECT_EQ(date.d, 45000.5);
  Variant cy = call(o, "Value", Kind::Method, {Variant::ofString("currency")});
  EXPECT_EQ(cy.type, VarType::Currency);
  // The amount is compared through the integer field, so no floating-point rounding enters into
  // it.
  EXPECT_EQ(cy.i, 123456);
}

TEST_P(BothForms, ListsMembersWithKindsAndParameters) {
  std::vector<MemberInfo> members = make(GetParam())->members();
  // Stops the test if the count is wrong, since the fixed positions used below would otherwise run
  // past the end. The order of the list is part of what is checked.
  ASSERT_EQ(members.size(), 8u);
  const MemberInfo& fail = members[6];
  EXPECT_EQ(fail.name, "Fail");
  EXPECT_EQ(fail.kind, Kind::Method);
  EXPECT_EQ(fail.returnType, VarType::Void);
  ASSERT_EQ(fail.parameters.size(), 2u);
  EXPECT_EQ(fail.parameters[1].name, "text");
  EXPECT_EQ(fail.parameters[1].type, VarType::String);
  EXPECT_EQ(members[3].kind, 8);
}

// The server reads a property of an object that lives in the client.
TEST_P(BothForms, CallsBackIntoTheClientsObject) {
  ObjectRef server = make(GetParam());
  // This object lives in the test's own process. With the server program, the client has to answer
  // a read of it while still waiting for CallBack to return.
  ObjectRef local = make("Quillane.TestObject");
  call(local, "Text", Kind::Let, {Variant::ofString("из клиента")});
  EXPECT_EQ(call(server, "CallBack", Kind::Method, {Variant::ofObject(local), Variant::ofString("Text")}).s,
            "из клиента");
  CallFailure f;
  // The failure arises in the client's object and must come back through the server with its
  // number unchanged.
  call(server, "CallBack", Kind::Method, {Variant::ofObject(local), Variant::ofString("Gone")}, &f);
  EXPECT_EQ(f.number, Fail::NoMember);
}

INSTANTIATE_TEST_SUITE_P(Automation, BothForms, ::testing::Values("Quillane.TestObject", "Quillane.TestServer"));

// The pump runs while a call waits; a call it makes on the same server gets
// its own answer, and the waiting call still gets its own.
TEST(Automation, ACallMadeByTheWaitPumpGetsItsOwnAnswer) {
  addProgramClass("Quillane.TestServer", QUILLANE_TESTSERVER);
  ObjectRef o;
  CallFailure f;
  ASSERT_TRUE(createObject("Quillane.TestServer", o, f));
  Variant inner;
  int pumped = 0;
  setWaitPump([&] {
    // The counter rises before the nested call is made, so pumping during that call returns at
    // once and doesn't start another.
    if (pumped++) return;
    std::vector<Variant> args{Variant::ofInt(7)};
    o->invoke("Echo", Kind::Method, args, inner, f);
  });
  std::vector<Variant> args{Variant::ofInt(100)};
  Variant outer;
  ASSERT_TRUE(o->invoke("Wait", Kind::Method, args, outer, f));
  // The pump captures locals of this test by reference, so it is removed before they go out of
  // scope.
  setWaitPump(nullptr);
  EXPECT_GT(pumped, 1);
  EXPECT_EQ(outer.i, 100);
  EXPECT_EQ(inner.s, "LONG:7");
}

TEST(Automation, VariantTypeNames) {
  // Only single types have names: 8200 is 8192 + 8, an array of strings, and still gives question
  // marks, as do gaps in the numbering and negative values.
  const std::pair<int32_t, const char*> cases[] = {
      {0, "EMPTY"}, {2, "INTEGER"}, {3, "LONG"},        {4, "REAL"},   {5, "DOUBLE"}, {8, "BSTR"},
      {14, "DECIMAL"}, {15, "??????"}, {31, "LPWSTR"}, {36, "RECORD"}, {72, "CLSID"}, {73, "??????"},
      {8192, "ARRAY"}, {8200, "??????"}, {16384, "BYREF"}, {32768, "RESERVED"}, {-1, "??????"}};
  for (auto [type, name] : cases) EXPECT_STREQ(varTypeName(type), name) << type;
}

TEST(Automation, FailureNumbersHaveTheRuntimesTexts) {
  for (int32_t number : {Fail::TypeMismatch, Fail::ClassUnknown, Fail::NoMember, Fail::ServerGone})
    EXPECT_EQ(toUtf8(failureDescription(number)), failureText(number));
}

TEST(Automation, AnnouncedObjectsAreFoundByClass) {
  addLibraryClass("Quillane.TestObject", QUILLANE_TESTOBJECT);
  ObjectRef o, found;
  CallFailure f;
  // Nothing has been announced yet, so the lookup fails even though the class is known. The
  // lower-case name shows that letter case doesn't matter.
  EXPECT_FALSE(getActiveObject("quillane.testobject", found, f));
  EXPECT_EQ(f.number, Fail::ClassUnknown);
  ASSERT_TRUE(createObject("Quillane.TestObject", o, f));
  Variant r;
  std::vector<Variant> text{Variant::ofString("announced")};
  o->invoke("Text", Kind::Let, text, r, f);
  o->invoke("Announce", Kind::Method, {}, r, f);
  ASSERT_TRUE(getActiveObject("quillane.testobject", found, f));
  ASSERT_TRUE(found->invoke("Text", Kind::Get, {}, r, f));
  EXPECT_EQ(r.s, "announced");
}

TEST(Automation, UnknownClassesFail) {
  ObjectRef o;
  CallFailure f;
  // The last two names contain a backslash, which separates keys in the store; they must not be
  // taken as paths to a subkey.
  for (const char* progId : {"", "No.Such.Class", "CLSID\\x", "Quillane.TestObject\\CLSID"}) {
    EXPECT_FALSE(createObject(progId, o, f)) << progId;
    EXPECT_EQ(f.number, Fail::ClassUnknown);
  }
  // Both classes are known but can't be started: one library doesn't exist, and one program has a
  // relative path. They report the same number as an unknown class.
  addLibraryClass("Broken.Library", "/nonexistent/lib.so");
  addProgramClass("Relative.Program", "quillane-testserver");
  for (const char* progId : {"Broken.Library", "Relative.Program"}) {
    EXPECT_FALSE(createObject(progId, o, f)) << progId;
    EXPECT_EQ(f.number, Fail::ClassUnknown);
  }
}

// Runs the server to its end and returns its exit status, or -1 when it couldn't be started or was
// ended by a signal. Waiting also reaps it, so it doesn't show up among the child processes later.
int runServer(const char* option) {
  const char* argv[] = {QUILLANE_TESTSERVER, option, nullptr};
  pid_t pid;
  if (posix_spawn(&pid, QUILLANE_TESTSERVER, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The test server registered in this program's own store.
class Registered : public ::testing::Test {
 protected:
  // The scratch store is made while the fixture is constructed, before SetUp, so each test
  // registers the server in a store of its own. If registration fails, gtest skips the test body.
  void SetUp() override { ASSERT_EQ(runServer("/RegServer"), 0); }
  const fs::path dir_ = testing::scratchRegistry();
};

TEST_F(Registered, AServerRegisteredInTheStoreServesAnotherProcess) {
  ObjectRef o;
  CallFailure f;
  ASSERT_TRUE(createObject("QUILLANE.TESTSERVER", o, f)) << f.number;
  ASSERT_EQ(testing::childProcesses().size(), 1u);
  Variant r;
  std::vector<Variant> text{Variant::ofString("x")};
  o->invoke("Text", Kind::Let, text, r, f);
  ASSERT_TRUE(o->invoke("Text", Kind::Get, {}, r, f));
  EXPECT_EQ(r.s, "x");
  o.reset();  // the last proxy: the server ends and is reaped
  EXPECT_TRUE(testing::childProcesses().empty());
  // Released in the server's own time: the client's end closes, it ends.
  ASSERT_TRUE(createObject("Quillane.TestServer", o, f));
  Variant child;
  ASSERT_TRUE(o->invoke("Child", Kind::Method, {}, child, f));
  o.reset();
  EXPECT_EQ(testing::childProcesses().size(), 1u);  // the child object keeps the server
  // Overwriting the variant releases the last object that the server was kept alive for.
  child = Variant();
  EXPECT_TRUE(testing::childProcesses().empty());

  // A file of the registered extension is loaded into a new object.
  std::ofstream(dir_ / "a.qltest") << "первая строка\nвторая\n";
  ASSERT_TRUE(getObject((dir_ / "a.qltest").string(), "", o, f)) << f.number;
  ASSERT_TRUE(o->invoke("Text", Kind::Get, {}, r, f));
  EXPECT_EQ(r.s, "первая строка");
  // This file was never created, yet the failure is about its class: the extension is judged
  // before the file is looked for. The missing .qltest file below gets a different number.
  EXPECT_FALSE(getObject((dir_ / "a.unknown").string(), "", o, f));
  EXPECT_EQ(f.number, Fail::NoClassForFile);
  EXPECT_FALSE(getObject((dir_ / "missing.qltest").string(), "", o, f));
  EXPECT_EQ(f.number, 53);

  // The option is in lower case here, unlike /RegServer above. Afterwards the class name, the
  // class identifier and the file extension must all be gone from the store.
  EXPECT_EQ(runServer("/unregserver"), 0);
  RegistryStore store(dir_ / "registry.db");
  uint32_t key = 0;
  for (const char* row : {"Quillane.TestServer", "CLSID\\{5B1E2C3D-7A40-4E11-9C2B-0F1E2D3C4B5A}", ".qltest"})
    EXPECT_EQ(store.openKey(RegRootFirst, row, RegAccess::QueryValue, key), RegCode::NotFound) << row;
}

TEST_F(Registered, AKilledServerIsGone) {
  ObjectRef o;
  CallFailure f;
  ASSERT_TRUE(createObject("Quillane.TestServer", o, f));
  ASSERT_EQ(testing::childProcesses().size(), 1u);
  // The server gets no chance to say goodbye, so the client has to notice the broken connection by
  // itself.
  kill(testing::childProcesses()[0], SIGKILL);
  Variant r;
  EXPECT_FALSE(o->invoke("Text", Kind::Get, {}, r, f));
  EXPECT_EQ(f.number, Fail::ServerGone);
  // A second call must fail in the same way, without hanging or starting a new server.
  EXPECT_FALSE(o->invoke("Text", Kind::Get, {}, r, f));
  EXPECT_EQ(f.number, Fail::ServerGone);
  o.reset();
  EXPECT_TRUE(testing::childProcesses().empty());
}

TEST_F(Registered, OnlyAnExecutableAtAnAbsolutePathIsStarted) {
  RegistryStore store(dir_ / "registry.db");
  // A relative path, a command line with arguments, and a file that isn't executable. Registration
  // accepts each of them; the refusal comes when an object is created.
  for (const char* path : {"quillane-testserver", "/bin/sh -c true", "/etc/hostname"}) {
    ASSERT_TRUE(registerServer(store, {"Odd.Server", "{00000000-0000-0000-0000-000000000001}", true, {}, {}}, path));
    ObjectRef o;
    CallFailure f;
    EXPECT_FALSE(createObject("Odd.Server", o, f)) << path;
    EXPECT_EQ(f.number, Fail::ClassUnknown);
  }
  // An error number alone wouldn't show that no process had been started, so the children are
  // counted as well.
  EXPECT_TRUE(testing::childProcesses().empty());
}

}  // namespace
}  // namespace ql::automation
