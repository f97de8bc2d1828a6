// drovel SCRIPT [-o protocol] [-t ms] [-s]: a Lisp script file run through
// the engine server; it speaks only in message boxes, or, without a
// display, in lines on standard error as zerrow does.
#include <clocale>
#include <csignal>
#include <cstdio>

#include <QApplication>
#include <QMessageBox>

#include "gui/fatalerror.h"
#include "gui/qthost.h"
#include "launchers/drovelrun.h"
#include "platform/process.h"

namespace {

class DrovelWindows : public ql::launchers::LauncherWindows {
 public:
  void box(const std::string& text) override {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Drovel"), QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
  }
  void errorWindow(const std::string& description, const std::string& errorFile) override {
    ql::FatalErrorWindow window;
    window.report(QString::fromStdString(description), QString::fromStdString(errorFile));
  }
};

class DrovelLines : public ql::launchers::LauncherWindows {
 public:
  void box(const std::string& text) override { line("Drovel: " + text); }
  void errorWindow(const std::string& description, const std::string& errorFile) override {
    for (const std::string& text : ql::launchers::errorWindowLines(description, errorFile)) line(text);
  }

 private:
  static void line(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }
};

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::setlocale(LC_TIME, "");
  if (!ql::hasDisplay()) {
    DrovelLines lines;
    return ql::launchers::runDrovel(std::vector<std::string>(argv + 1, argv + argc), lines);
  }
  ql::silenceQtMessages();
  QApplication app(argc, argv);
  std::vector<std::string> words;
  for (const QString& a : QCoreApplication::arguments().mid(1)) words.push_back(a.toStdString());
  DrovelWindows windows;
  return ql::launchers::runDrovel(words, windows);
}
