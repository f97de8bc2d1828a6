// The widget tests: each test class registers itself; the program runs
// them all on one application. The fixture gives every test a fresh
// machine, main window and home folder.
#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/machine.h"
#include "gui/units.h"
#include "ide/idehost.h"
#include "ide/mainwindow.h"
#include "ide/textbox.h"
#include "textclicks.h"

namespace ql {

using TestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<TestFactory>& ideTests();

template <class T>
struct RegisterTest {
  RegisterTest() { ideTests().push_back([] { return std::make_unique<T>(); }); }
};

// Records the messages and the end of the program instead of showing them;
// the file dialogs answer with the names of `files` ("" cancels) and
// remember how they were asked; the choosers answer from `colours` and
// `fonts` (cancelled when empty); questions are answered from `answers`,
// Yes when it is empty.
class TestHost : public IdeHost {
 public:
  using IdeHost::IdeHost;
  void message(TextView text) override { messages.emplace_back(text); }
  // With realExit EXIT ends the program as it does for the user: the
  // application's loops end (undone by resumeAfterExit).
  void endProgram() override {
    ended = true;
    if (realExit) IdeHost::endProgram();
  }
  Text chooseOpenFile(TextView filter, TextView folder, TextView title) override {
    return choose(filter, folder, title);
  }
  Text chooseSaveFile(TextView filter, TextView folder, TextView title) override {
    return choose(filter, folder, title);
  }
  bool askYesNo(TextView question) override { return askYesNoCancel(question) == Answer::Yes; }
  Answer askYesNoCancel(TextView question) override {
    messages.emplace_back(question);
    return answers.empty() ? Answer::Yes : pop(answers);
  }
  std::optional<uint32_t> chooseColor(TextView caption, std::optional<uint32_t> start) override {
    choosers.emplace_back(caption);
    return colours.empty() ? std::nullopt : std::optional(pop(colours));
  }
  std::optional<FontChoice> chooseFont(TextView caption, const std::optional<FontChoice>& start) override {
    if (realFontDialog) return IdeHost::chooseFont(caption, start);
    choosers.emplace_back(caption);
    if (start) fontStarts.push_back(*start);
    return fonts.empty() ? std::nullopt : pop(fonts);
  }

  struct Dialog {
    Text filter, folder, title;
  };
  std::vector<Text> messages;
  std::deque<uint32_t> colours;  // 0xRRGGBB
  std::deque<std::optional<FontChoice>> fonts;
  std::vector<Text> choosers;  // their captions, in order
  std::vector<FontChoice> fontStarts;
  bool ended = false;
  bool realExit = false;
  bool realFontDialog = false;  // the font chooser is the program's own dialog
  std::deque<Text> files;
  std::deque<Answer> answers;  // to the questions in turn; Yes when none is left
  std::vector<Dialog> dialogs;

 private:
  template <class T>
  static T pop(std::deque<T>& queue) {
    T front = std::move(queue.front());
    queue.pop_front();
    return front;
  }
  Text choose(TextView filter, TextView folder, TextView title) {
    dialogs.push_back({Text(filter), Text(folder), Text(title)});
    if (files.empty()) return {};
    Text name = std::move(files.front());
    files.pop_front();
    return name;
  }
};

// Presses and releases the mouse on the tool button that shows the action.
void pressButton(QAction* action);

// EXIT ended the application's event loops: they run again for the next test.
void resumeAfterExit();

// Ends the test program with a message when it is still alive after
// `seconds`: a wait that never ends fails instead of hanging.
class Watchdog {
 public:
  Watchdog(int seconds, const char* what);
  ~Watchdog();

 private:
  struct State;
  std::unique_ptr<State> state_;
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
  // A file of the home folder, written and read as UTF-8.
  QString path(const QString& name) const { return home.path() + u'/' + name; }
  void write(const QString& name, const QByteArray& text) const;
  QStringList lines(const QString& name) const;
};

}  // namespace ql
