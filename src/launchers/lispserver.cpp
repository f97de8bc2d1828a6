/*
 * Forwards calls by name to one automation object and remembers how a call failed. Plain calls,
 * text fetches and flag fetches go through invoke(), which needs a successful create() first. A
 * call that succeeds there leaves failure_ as it was, so read it only after a false return.
 */
#include "launchers/lispserver.h"

#include "platform/automation/classes.h"

namespace ql::launchers {

using automation::Variant;

bool LispServer::create() { return automation::createObject(LispClass, object_, failure_); }

bool LispServer::invoke(std::string_view member, std::vector<Variant> args, Variant& result) {
  if (!object_) return automation::failWith(failure_, automation::Fail::ObjectRequired);
  automation::CallFailure failure;
  if (object_->invoke(member, automation::Kind::Method, args, result, failure)) return true;
  failure_ = failure;
  return false;
}

bool LispServer::call(std::string_view member, std::vector<Variant> args) {
  Variant ignored;
  return invoke(member, std::move(args), ignored);
}

bool LispServer::text(std::string_view member, int16_t codePage, std::string& out) {
  Variant result;
  if (!invoke(member, {Variant::ofShort(codePage)}, result)) return false;
  out = result.type == automation::VarType::String ? result.s : std::string();
  return true;
}

bool LispServer::flag(std::string_view member, bool& out) {
  Variant result;
  if (!invoke(member, {}, result)) return false;
  out = result.i != 0;
  return true;
}

bool LispServer::answer(int16_t codePage, Answer& out) {
  // Stops at the first fetch that fails: failure_ tells of that one, and the later texts keep what
  // `out` held.
  return text("Get_Sysmessage", codePage, out.sysMessage) && text("Get_Errormessage", codePage, out.errorMessage) &&
         text("Get_Output", codePage, out.output) && text("Get_Resp", codePage, out.response) &&
         text("Get_Stat", codePage, out.statistics);
}

std::string LispServer::responseForReport() {
  // The fetch below can fail too and overwrite failure_, while the report still needs the first
  // error.
  const automation::CallFailure kept = failure_;
  std::string response;
  if (!text("Get_Resp", 0, response)) response.clear();
  failure_ = kept;
  return response;
}

}  // namespace ql::launchers
