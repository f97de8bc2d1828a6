// The widget tests: each test class registers itself; the program runs
// them all on one application. The fixture gives every test a fresh
// machine, main window and home folder.
#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "core/machine.h"
#include "gui/units.h"
#include "ide/idehost.h"
#include "ide/mainwindow.h"
#include "ide/textbox.h"

namespace ql {

using TestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<TestFactory>& ideTests();

template <class T>
struct RegisterTest {
  RegisterTest() { ideTests().push_back([] { return std::make_unique<T>(); }); }
};

// Records the messages and the end of the program instead of showing them.
class TestHost : public IdeHost {
 public:
  using IdeHost::IdeHost;
  void message(TextView text) override { messages.emplace_back(text); }
  void endProgram() override { ended = true; }
  std::vector<Text> messages;
  bool ended = false;
};

// A machine, its window and host, in a home folder of their own.
struct Ide {
  Ide();
  ~Ide();
  QTemporaryDir home;
  Machine m;
  MainWindow window{m};
  TestHost host{window, m};

  // Types the text into the input box and presses Enter.
  void enter(const QString& text);
  QString output() const { return window.rtfRes->toPlainText(); }
  QString input() const { return window.rtfInp->toPlainText(); }
  QString panel(int n) const { return window.StatusBar1->text(n); }
};

}  // namespace ql
