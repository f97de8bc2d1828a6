// drovel SCRIPT [-o protocol] [-t ms] [-s]: a Lisp script file run through
// the engine server; it speaks only in message boxes.
#include <clocale>
#include <csignal>

#include <QApplication>
#include <QMessageBox>

#include "gui/fatalerror.h"
#include "launchers/drovelrun.h"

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

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  QApplication app(argc, argv);
  std::setlocale(LC_TIME, "");
  std::vector<std::string> words;
  for (const QString& a : QCoreApplication::arguments().mid(1)) words.push_back(a.toStdString());
  DrovelWindows windows;
  return ql::launchers::runDrovel(words, windows);
}
