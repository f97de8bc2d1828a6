// clsLisp: the automation class of the server. Making the object
// initialises the process's one interpreter; each SEval runs one statement,
// and the getters hand back its result, output, messages and statistics.
// A run-time failure inside a statement never reaches the client as an
// automation error: Get_FlgSucc turns false and Get_Resp holds the report.
#pragma once

#include <array>

#include "platform/automation/variant.h"
#include "server/serverhost.h"

namespace ql {

class ClsLisp : public automation::Dispatch {
 public:
  explicit ClsLisp(Machine& m);

  bool invoke(std::string_view member, int32_t kind, std::span<automation::Variant> args,
              automation::Variant& result, automation::CallFailure& failure) override;
  std::vector<automation::MemberInfo> members() override;

  // The statement cycle.
  void SEval(TextView inpExpr);
  // "Время: 0.00 сек. Ячеек: N Атомов: N/N".
  Text statText() const;
  bool flgSucc() const { return flgSucc_; }
  // Slots -1..100; false, with nothing changed, outside them.
  bool setArgv(int32_t i, TextView v);
  void setArgc(int16_t n);
  // Changes the current folder and makes it the working home; a folder
  // that cannot be entered changes nothing.
  void setHomeDir(TextView d);

 private:
  void evaluate();
  void failurePath(int32_t number);
  void publishArgs();

  Machine& m_;
  ServerHost& host_;
  double elapsed_ = 0;
  bool flgSucc_ = false;
  int16_t argCount_ = 0;
  std::array<Text, 102> argValues_;  // slots -1..100
};

// "Quillane Вер: 0.1.0 " and the project's signature.
Text serverVersion();

}  // namespace ql
