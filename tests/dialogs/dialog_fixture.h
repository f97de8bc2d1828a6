// A machine with the dialog builtins in a temporary home folder, Qt's
// events run where the machine pumps; Lisp text is evaluated as the top
// level would, and the widgets of controls are at hand by their atoms.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "core/eval.h"
#include "core/printer.h"
#include "core/reader.h"
#include "dialogs/appliers.h"
#include "dialogs/dialogform.h"
#include "dialogs/events.h"
#include "dialogs/dialogs.h"
#include "gui/guibindings.h"
#include "startup/init.h"
#include "startup/temp_home.h"

namespace ql {

struct DialogHost : HeadlessHost {
  std::span<const std::span<const Binding>> extraBindings() const override { return guiBindings(); }
  const ImageSection* imageSection(ImageSectionKind kind) const override { return guiImageSection(kind); }
  void pump() override { QCoreApplication::processEvents(); }
  void waitPass(int ms) override {
    QCoreApplication::processEvents();
    QEventLoop idle;
    QTimer::singleShot(std::min(ms, 10), &idle, &QEventLoop::quit);
    idle.exec();
  }
  bool applyDialogPlist(Obj* plist) override { return dlgApplyProps(*machine, plist); }
  bool applyControlPlist(Obj* plist, Atom* control) override {
    return cntApplyProps(*machine, plist, control);
  }
  // Yes/No questions get this answer; message boxes are kept.
  bool askYesNo(TextView) override { return answerYes; }
  void message(TextView text) override { messages.push_back(toUtf8(text)); }
  Machine* machine = nullptr;
  bool answerYes = false;
  std::vector<std::string> messages;
};

class DialogTest : public TempHome {
 protected:
  DialogHost host;  // outlives the machine
  Machine m;

  void SetUp() override {
    TempHome::SetUp();
    writeFile("quillane.ini", ini());
    m.host = &host;
    host.machine = &m;
    InitLisp(m);
  }
  virtual std::string ini() const { return "MGC=1\n"; }

  // The printed result, or "error: <message>"; the flags are cleared.
  std::string run(const std::string& text) {
    Ref x = ReadExpr(m, fromUtf8(text));
    Ref r = EVAL(m, x.get());
    std::string out = m.errFlag ? "error: " + toUtf8(m.errText) : toUtf8(printDiag(m, r.get()));
    m.clearFlags();
    return out;
  }
  Atom* atom(const char16_t* name) { return m.objList.find(name); }
  QWidget* widget(const char16_t* control) {
    return dialogsOf(m).widget(controlSlotOf(m, atom(control)));
  }
  template <class W>
  W* widgetAs(const char16_t* control) {
    return qobject_cast<W*>(widget(control));
  }
  DialogForm* form(const char16_t* dialog) {
    return dialogsOf(m).form(dialogSlotOf(m, atom(dialog)));
  }
  // The n-th element (1-based) of an atom's property list, printed.
  std::string plistAt(const char16_t* name, int n) {
    return toUtf8(printDiag(m, nth(atom(name)->plist, n)));
  }
};

}  // namespace ql
