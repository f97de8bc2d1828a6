/*
 * Exposes a Lisp machine as an automation object whose members are called by name. invoke finds
 * the member in a static table, checks the argument count and runs its body, which converts the
 * arguments and reports a failure or fills the result. SEval reads and evaluates one expression
 * and leaves its outcome in text fields and flags of the machine, so a client calls SEval first
 * and then fetches answer, messages and statistics through the getters. The next SEval clears
 * those texts.
 */
#include "server/clslisp.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/dispatch.h"
#include "core/eval.h"
#include "core/gc.h"
#include "core/memguard.h"
#include "core/printer.h"
#include "core/reader.h"
#include "core/structure.h"
#include "core/textutil.h"
#include "gui/about.h"
#include "gui/configdialog.h"
#include "platform/failures.h"
#include "platform/paths.h"
#include "server/home.h"
#include "session/toplevel.h"
#include "startup/init.h"
#include "startup/version.h"

namespace ql {

namespace au = automation;
using au::Variant;
namespace VT = au::VarType;

namespace {

// Strips only U+0020, not tabs or line breaks; a text of nothing but spaces becomes empty.
Text leadingBlanksRemoved(TextView t) {
  std::size_t from = t.find_first_not_of(u' ');
  return from == TextView::npos ? Text() : Text(t.substr(from));
}

// ---- arguments ----

bool textArg(const Variant& v, Text& out) {
  // Integer kinds and Bool become decimal digits and Empty becomes an empty text; other kinds,
  // floating-point numbers among them, are refused.
  switch (v.type) {
    case VT::String: out = fromUtf8(v.s); return true;
    case VT::I2: case VT::I4: case VT::Byte: case VT::Bool: out = ascii(std::to_string(v.i)); return true;
    case VT::Empty: out.clear(); return true;
    default: return false;
  }
}

bool intArg(const Variant& v, int64_t& out) {
  switch (v.type) {
    case VT::I2: case VT::I4: case VT::Byte: case VT::Bool: case VT::Error: out = v.i; return true;
    // Adding half before the truncating cast rounds halves away from zero: 2.5 gives 3 and -2.5
    // gives -3.
    case VT::R4: case VT::R8: out = int64_t(v.d + (v.d < 0 ? -0.5 : 0.5)); return true;
    case VT::Empty: out = 0; return true;
    case VT::String: {
      char* end = nullptr;
      out = std::strtoll(v.s.c_str(), &end, 10);
      // The whole string must be a number: "12" passes, "12a" and "" do not. out has been written
      // even when the answer is false.
      return !v.s.empty() && end && *end == '\0';
    }
    default: return false;
  }
}

Variant textResult(TextView t) { return Variant::ofString(toUtf8(t)); }

// ---- members ----

struct Call {
  // The state of one invocation, held by reference, so it must not outlive the call. text and
  // number index args without a check: a body may use them only for arguments that its table entry
  // requires, or after testing the size as give does.
  ClsLisp& self;
  Machine& m;
  ServerHost& host;
  std::span<Variant> args;
  Variant& result;
  au::CallFailure& failure;

  bool mismatch() { return au::failWith(failure, au::Fail::TypeMismatch); }
  bool text(std::size_t i, Text& out) { return textArg(args[i], out) || mismatch(); }
  bool number(std::size_t i, int64_t& out) { return intArg(args[i], out) || mismatch(); }
  // A getter's text; cP changes nothing: both code pages are UTF-8 here.
  bool give(TextView t) {
    // A cP that is present must still convert to a number, or the getter fails with a type
    // mismatch.
    int64_t cp = 0;
    if (!args.empty() && !number(0, cp)) return false;
    result = textResult(t);
    return true;
  }
};

using Body = bool (*)(Call&);

// required is the smallest argument count and parameters.size() the largest; a getter with cP has
// 0 and 1, so it can be called with or without it.
struct Member {
  const char* name;
  uint16_t returnType;
  std::vector<au::ParameterInfo> parameters;
  std::size_t required;
  Body body;
};

// Built on the first call and shared by invoke and members, so what is listed is what can be
// called. The lambdas capture nothing, which lets them convert to the plain function pointer Body;
// all they need comes through Call.
const std::vector<Member>& memberTable() {
  static const std::vector<Member> table = {
      {"About", VT::Void, {}, 0,
       [](Call& c) {
         if (c.host.hasDisplay()) AboutBox(c.host, QStringLiteral("Quillane-Lib ")).exec();
         return true;
       }},
      {"Set_Stinp", VT::Void, {{"a", VT::Object}}, 1,
       [](Call& c) {
         if (c.args[0].type != VT::Object && c.args[0].type != VT::Empty) return c.mismatch();
         c.host.clientInput = c.args[0].object;
         return true;
       }},
      {"Set_conHwnd", VT::Void, {{"hwnd", VT::I4}}, 1,
       [](Call& c) {
         int64_t h = 0;
         if (!c.number(0, h)) return false;
         c.host.clientConsole = int32_t(h);
         return true;
       }},
      {"Get_Sysmessage", VT::String, {{"cP", VT::I2}}, 0,
       [](Call& c) { return c.give(leadingBlanksRemoved(c.m.noteText)); }},
      {"Get_Errormessage", VT::String, {{"cP", VT::I2}}, 0,
       [](Call& c) { return c.give(leadingBlanksRemoved(c.m.errText)); }},
      {"Get_Output", VT::String, {{"cP", VT::I2}}, 0, [](Call& c) { return c.give(c.m.pendingOutput); }},
      {"Get_Resp", VT::String, {{"cP", VT::I2}}, 0,
       [](Call& c) { return c.give(leadingBlanksRemoved(c.m.respText)); }},
      {"Get_Stat", VT::String, {{"cP", VT::I2}}, 0, [](Call& c) { return c.give(c.self.statText()); }},
      {"Get_FlgSucc", VT::Bool, {}, 0,
       [](Call& c) {
         c.result = Variant::ofBool(c.self.flgSucc());
         return true;
       }},
      {"Get_FlgTerm", VT::Bool, {}, 0,
       [](Call& c) {
         c.result = Variant::ofBool(c.host.flgTerm);
         return true;
       }},
      {"Get_Ver", VT::String, {{"cP", VT::I2}}, 0, [](Call& c) { return c.give(serverVersion()); }},
      {"Get_LastExpr", VT::String, {{"cP", VT::I2}}, 0, [](Call& c) { return c.give(c.host.lastExprText); }},
      {"SEval", VT::Void, {{"inpExpr", VT::String}}, 1,
       [](Call& c) {
         Text input;
         if (!c.text(0, input)) return false;
         c.self.SEval(input);
         return true;
       }},
      {"Set_time", VT::Void, {{"ti", VT::I4}}, 1,
       [](Call& c) {
         int64_t ti = 0;
         if (!c.number(0, ti)) return false;
         c.m.settings.tInt = int32_t(ti);
         return true;
       }},
      {"Set_Argc", VT::Void, {{"n", VT::I2}}, 1,
       [](Call& c) {
         int64_t n = 0;
         if (!c.number(0, n)) return false;
         c.self.setArgc(int16_t(n));
         return true;
       }},
      {"Set_Argv", VT::Void, {{"i", VT::I2}, {"v", VT::String}}, 2,
       [](Call& c) {
         int64_t i = 0;
         Text v;
         if (!c.number(0, i) || !c.text(1, v)) return false;
         if (c.self.setArgv(int32_t(i), v)) return true;
         return au::failWith(c.failure, Failure::SubscriptRange, toUtf8(failureDescription(Failure::SubscriptRange)));
       }},
      {"Config", VT::Bool, {}, 0,
       [](Call& c) {
         // Stays false when there is no display to show the dialog on.
         bool accepted = false;
         if (c.host.hasDisplay()) {
           ConfigDialog dialog(Server, c.m, nullptr);
           dialog.folder = homeFolder();
           dialog.file = dialog.folder / "quillaneD.ini";
           dialog.fill(c.m.settings);
           dialog.exec();
           accepted = dialog.flgOk;
         }
         c.result = Variant::ofBool(accepted);
         return true;
       }},
      {"Set_HomeDir", VT::Void, {{"D", VT::String}}, 1,
       [](Call& c) {
         Text d;
         if (!c.text(0, d)) return false;
         c.self.setHomeDir(d);
         return true;
       }},
  };
  return table;
}

}  // namespace

Text serverVersion() { return u"Quillane Вер: " + versionNumber() + u" Quillane для Linux"; }

// The argument slots are published once here, so the machine has its cmdArgs before a client sets
// any.
ClsLisp::ClsLisp(Machine& m) : m_(m), host_(serverHost(m)) {
  InitLispServer(m_, FindServerHomeDir(host_));
  publishArgs();
}

bool ClsLisp::invoke(std::string_view member, int32_t kind, std::span<Variant> args, Variant& result,
                     au::CallFailure& failure) {
  for (const Member& mb : memberTable()) {
    if (!au::sameName(member, mb.name)) continue;
    // Method and Get are both accepted, because a client may fetch a getter either way; any other
    // kind ends as an unknown member.
    if (!(kind & (au::Kind::Method | au::Kind::Get))) break;
    if (args.size() < mb.required || args.size() > mb.parameters.size())
      return au::failWith(failure, au::Fail::ArgumentCount);
    // Cleared first, so a member without a value leaves an empty result and not the caller's old
    // one.
    result = Variant();
    Call call{*this, m_, host_, args, result, failure};
    return mb.body(call);
  }
  return au::failWith(failure, au::Fail::NoMember);
}

std::vector<au::MemberInfo> ClsLisp::members() {
  std::vector<au::MemberInfo> out;
  for (const Member& mb : memberTable()) out.push_back({mb.name, au::Kind::Method, mb.returnType, mb.parameters});
  return out;
}

bool ClsLisp::setArgv(int32_t i, TextView v) {
  if (i < -1 || i > 100) return false;
  // Index -1 is legal, so slots are shifted by one: -1 goes to element 0, 0 to element 1 and 100
  // to element 101.
  argValues_[std::size_t(i + 1)] = Text(v);
  publishArgs();
  return true;
}

void ClsLisp::setArgc(int16_t n) {
  argCount_ = n;
  publishArgs();
}

// SYSARGC and SYSARGV read the slots 0..ArgCount.
void ClsLisp::publishArgs() {
  const int last = std::clamp<int>(argCount_, 0, 100);
  // Skips element 0, the value of index -1. With a count of 2 it copies elements 1 to 3, the
  // indices 0, 1 and 2; a negative count still publishes index 0.
  m_.cmdArgs.assign(argValues_.begin() + 1, argValues_.begin() + 2 + last);
}

void ClsLisp::setHomeDir(TextView d) {
  const std::string path = toUtf8(d);
  // chdir moves the whole process. workingHome changes only when it succeeds, so the two stay in
  // step; a refused folder is ignored without an error to the client.
  if (isWholePath(path) && ::chdir(path.c_str()) == 0) m_.workingHome = Text(d);
}

// Time and the global count date from the last evaluation that got far enough to set them, while
// cells and atoms are counted now.
Text ClsLisp::statText() const {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", elapsed_);
  return u"Время: " + ascii(seconds) + u" сек. Ячеек: " + decimalText(m_.cellCount()) + u" Атомов: " +
         decimalText(m_.atomCount()) + u"/" + decimalText(m_.globCount);
}

// flgSucc_ tells whether evaluation ran without a failure of the server's own kind: a Lisp error
// that only sets errFlag leaves it true, and failurePath alone makes it false. No exception passes
// from here to the client.
void ClsLisp::SEval(TextView inpExpr) {
  flgSucc_ = true;
  try {
    m_.objStack.clear();
    m_.pendingOutput.clear();
    m_.respText.clear();
    m_.errText.clear();
    m_.noteText.clear();
    m_.errFlag = m_.brkFlag = false;
    host_.lastExprText = Text(inpExpr);
    m_.topExpr = ReadExpr(m_, inpExpr);
    // An expression that could not be read is never evaluated; the client gets ERRSTATE as the
    // answer.
    if (m_.errFlag) {
      m_.respText = u"ERRSTATE";
      m_.topExpr = nullptr;
      host_.pump();
      return;
    }
    evaluate();
    // An allocation that failed inside the evaluation is reported as the
    // failures the server catches are.
    if (isOutOfMemory(m_)) failurePath(Failure::OutOfMemory);
  } catch (...) {
    failurePath(currentExceptionFailure());
  }
}

// Runs the expression in topExpr. Loop, function and signal state is reset first, since an earlier
// evaluation that was cut short may have left some behind.
void ClsLisp::evaluate() {
  m_.clearFlags();
  m_.noteText.clear();
  host_.pump();
  ClearLoopStack(m_);
  ClearFuncStack(m_);
  m_.progSignal = m_.loopSignal = 0;
  if (m_.statFlag) clearStatTable(m_);
  const bool autoGc = m_.settings.mgc != 1;
  // Counts from before the evaluation, against which grewBeyond later judges whether a collection
  // is due.
  const int32_t baseCells = m_.cellCount(), baseAtoms = m_.atomCount();
  m_.startTimeLimit();
  auto t0 = std::chrono::steady_clock::now();
  Ref result = guardedEval(m_, m_.topExpr.get());
  auto t1 = std::chrono::steady_clock::now();
  // Reached only on a normal return; after an exception failurePath stops the limit instead.
  m_.stopTimeLimit();
  elapsed_ = std::chrono::duration<double>(t1 - t0).count();
  Text extras = m_.mvFlag ? extraValues(m_) : Text();
  if (extras == u"\n") extras.clear();
  m_.mvFlag = false;
  m_.mvList = nullptr;
  // The trace lines join the system message.
  if (m_.noteText.empty()) m_.noteText = m_.respText;
  else if (!m_.respText.empty()) m_.noteText += u"\n" + m_.respText;
  // Overwrites respText, so the trace lines in it had to be moved to noteText beforehand.
  m_.respText = ExprToStr(m_, result.get()) + extras;
  m_.globCount = countGlobalBindings(m_);
  if (!m_.errFlag && !m_.brkFlag) {
    // The value is already printed; dropping both references keeps them from holding its cells
    // through the collection below.
    result = nullptr;
    m_.topExpr = nullptr;
    if (m_.statFlag && !m_.statTable.empty()) {
      Text table = statisticsText(m_);  // begins with a line break
      // Drops the table's leading line break when the message already ends with one, which avoids
      // a blank line.
      m_.noteText += m_.noteText.ends_with(u'\n') ? table.substr(1) : table;
    }
    if (m_.dump.file) {
      const std::string lines = "\n" + std::string(80, '-') + "\n\n";
      std::fwrite(lines.data(), 1, lines.size(), m_.dump.file);
      std::fflush(m_.dump.file);
    }
    host_.pump();
    if (autoGc && grewBeyond(m_, baseCells, baseAtoms)) {
      // Saved so that the earlier message can be put back ahead of the text the collection leaves
      // in noteText.
      Text before = m_.noteText;
      CollectGarbage(m_);
      m_.noteText = before + u"\n" + m_.noteText;
      host_.pump();
    }
    m_.brkFlag = false;
  }
  // Needed for the error and break cases, which skip the block above.
  m_.topExpr = nullptr;
  m_.heap.giveBackEmpty();
  m_.busyFlag = false;
}

// Replaces whatever respText holds with a failure report. It also serves an evaluation that
// returned normally but ran out of memory, whose printed value is then discarded.
void ClsLisp::failurePath(int32_t number) {
  flgSucc_ = false;
  m_.stopTimeLimit();
  if (number == Failure::EndOfList) {
    m_.respText = u"Неожиданный конец списка\nИсходное S-выражение =" + host_.lastExprText +
                  u"\nПоследняя функция    =\nГлубина вложенности  =" + decimalText(m_.evalDepth);
    // Reset only after the report above has printed the depth.
    m_.evalDepth = 0;
    return;
  }
  m_.respText = u"Код ошибки=" + decimalText(number) + u"\nОписание=" + failureDescription(number) +
                u"\nS-выражение=" + host_.lastExprText + u"\nLast Funct =";
}

}  // namespace ql
