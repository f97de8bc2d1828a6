// A scripted stand-in for the engine server's class, built into the test
// program under its ProgID: it logs every call with its arguments, answers
// each statement from the test's evaluator, and fails one member on demand.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/automation/classes.h"

namespace ql::launchers::testing {

using automation::Variant;

struct Reply {
  std::string response = "NIL", output, sysMessage, errorMessage, statistics = "Время: 0.00 сек.";
  bool success = true, terminated = false;
};

struct FakeScript {
  std::function<Reply(const std::string& statement)> evaluate = [](const std::string&) { return Reply{}; };
  std::vector<std::string> log;
  std::string failing;  // the member that fails with 462
  automation::ObjectRef input;
  int alive = 0;
  Reply last;
};

inline FakeScript& script() {
  static FakeScript s;
  return s;
}

inline std::string shown(const Variant& v) {
  if (v.type == automation::VarType::String) return '"' + v.s + '"';
  if (v.type == automation::VarType::Object) return "object";
  return std::to_string(v.i);
}

class FakeLisp : public automation::Dispatch {
 public:
  FakeLisp() { ++script().alive; }
  ~FakeLisp() override { --script().alive; }
  bool invoke(std::string_view member, int32_t, std::span<Variant> args, Variant& result,
              automation::CallFailure& failure) override {
    FakeScript& s = script();
    std::string entry(member);
    for (const Variant& a : args) entry += " " + shown(a);
    s.log.push_back(entry);
    if (member == s.failing) return automation::failWith(failure, automation::Fail::ServerGone);
    if (member == "SEval") s.last = s.evaluate(args[0].s);
    if (member == "Set_Stinp") s.input = args[0].object;
    const Reply& r = s.last;
    if (member == "Get_FlgSucc") result = Variant::ofBool(r.success);
    if (member == "Get_FlgTerm") result = Variant::ofBool(r.terminated);
    if (member == "Get_Resp") result = Variant::ofString(r.response);
    if (member == "Get_Output") result = Variant::ofString(r.output);
    if (member == "Get_Sysmessage") result = Variant::ofString(r.sysMessage);
    if (member == "Get_Errormessage") result = Variant::ofString(r.errorMessage);
    if (member == "Get_Stat") result = Variant::ofString(r.statistics);
    if (member == "Get_Ver") result = Variant::ofString("Quillane Вер: 0.1.0 test");
    return true;
  }
};

// A fresh script for each test, the class built in once.
inline FakeScript& freshScript() {
  static const bool added = [] {
    automation::addBuiltInClass("Quillane.clsLisp", [] { return std::make_shared<FakeLisp>(); });
    return true;
  }();
  (void)added;
  script() = FakeScript{};
  return script();
}

// Reads a line through the input object the launcher lent, as READ does.
inline bool readThroughInput(std::string& line, automation::CallFailure& failure) {
  Variant result;
  if (!script().input->invoke("ReadLine", automation::Kind::Method, {}, result, failure)) return false;
  line = result.s;
  return true;
}

}  // namespace ql::launchers::testing
