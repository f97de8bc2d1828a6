// The launchers' side of the engine server: one "Quillane.clsLisp" object,
// its set-up calls and the answers of a statement. A failing call leaves
// its number and text; the object goes (and the server ends) with release().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/variant.h"

namespace ql::launchers {

inline constexpr std::string_view LispClass = "Quillane.clsLisp";

// The texts the server keeps after a statement.
struct Answer {
  std::string sysMessage, errorMessage, output, response, statistics;
};

class LispServer {
 public:
  bool create();
  void release() { object_.reset(); }
  bool exists() const { return object_ != nullptr; }

  bool call(std::string_view member, std::vector<automation::Variant> args = {});
  bool text(std::string_view member, int16_t codePage, std::string& out);
  bool flag(std::string_view member, bool& out);
  // The five texts of a statement in the order they are fetched.
  bool answer(int16_t codePage, Answer& out);
  // Get_Resp for an error report; empty when even that fails.
  std::string responseForReport();

  const automation::CallFailure& failure() const { return failure_; }

 private:
  bool invoke(std::string_view member, std::vector<automation::Variant> args, automation::Variant& result);

  automation::ObjectRef object_;
  automation::CallFailure failure_;
};

}  // namespace ql::launchers
