// A machine on a Qt host with a main window placed at a known spot: Lisp
// text is evaluated as the top level would, the window command's switches
// and the messages are recorded, the file dialogs answer what a test sets.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <string>
#include <vector>

#include "core/dispatch.h"
#include "core/eval.h"
#include "core/printer.h"
#include "core/reader.h"
#include "graphics/windows.h"
#include "gui/qthost.h"

namespace ql {

struct GraphicsHost : QtHost {
  std::optional<MainPlace> place = MainPlace{1500, 1200, 9000, 100};
  std::vector<bool> switches;
  std::vector<std::string> messages;
  Text openAnswer, saveAnswer;  // what the file dialogs "choose"
  std::optional<MainPlace> mainPlace() const override { return place; }
  void switchWindowCommand(bool on) override { switches.push_back(on); }
  void message(TextView text) override { messages.push_back(toUtf8(text)); }
  void appendOutput(TextView) override {}
  Text chooseOpenFile(TextView, TextView, TextView) override { return openAnswer; }
  Text chooseSaveFile(TextView, TextView, TextView) override { return saveAnswer; }
};

class GraphicsTest : public testing::Test {
 protected:
  GraphicsHost host;  // outlives the machine
  Machine m;

  GraphicsTest() {
    m.host = &host;
    registerBuiltins(m);
  }

  Ref eval(const std::string& text) {
    Ref x = ReadExpr(m, fromUtf8(text));
    EXPECT_FALSE(m.errFlag) << text;
    return EVAL(m, x.get());
  }
  // The printed result, or "error: <message>"; the flags are cleared.
  std::string run(const std::string& text) {
    Ref r = eval(text);
    std::string out = m.errFlag ? "error: " + toUtf8(m.errText) : toUtf8(printDiag(m, r.get()));
    m.clearFlags();
    return out;
  }
  GraphForm* form(const std::string& name) {
    Atom* a = m.objList.find(fromUtf8(name));
    return a ? windowTable(m).formAt(windowSlot(m, a)) : nullptr;
  }
};

}  // namespace ql
