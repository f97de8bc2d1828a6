#include <QApplication>
#include <QFile>
#include <QMouseEvent>

#include "ide/ide_test.h"
#include "platform/paths.h"
#include "startup/init.h"

namespace ql {

std::vector<TestFactory>& ideTests() {
  static std::vector<TestFactory> tests;
  return tests;
}

Ide::Ide() {
  qputenv("QUILLANE_HOME", home.path().toUtf8());
  qunsetenv("QUILLANE_INI");
  m.host = &host;
  InitLisp(m);
  window.show();
  window.activateWindow();
  QCoreApplication::processEvents();
}

Ide::~Ide() { m.host = m.ownHost.get(); }

void Ide::enter(const QString& text) {
  window.rtfInp->setFocus();
  window.rtfInp->moveCursor(QTextCursor::End);
  window.rtfInp->insertPlainText(text);
  QTest::keyClick(window.rtfInp, Qt::Key_Return);
  QCoreApplication::processEvents();
}

void Ide::write(const QString& name, const QByteArray& text) const {
  QFile file(path(name));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(text);
}

QStringList Ide::lines(const QString& name) const {
  QFile file(path(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList l = QString::fromUtf8(file.readAll()).split(u'\n');
  if (!l.isEmpty() && l.back().isEmpty()) l.pop_back();
  return l;
}

}  // namespace ql

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int failed = 0;
  for (const auto& make : ql::ideTests()) {
    std::unique_ptr<QObject> test = make();
    failed += QTest::qExec(test.get(), argc, argv);
  }
  return failed == 0 ? 0 : 1;
}
