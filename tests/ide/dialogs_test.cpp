// The real file dialogs of the window, as a user meets them: in Russian,
// where they start, and what they accept.
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "ide/ide_test.h"
#include "startup/init.h"

namespace ql {

namespace {

// A window whose host shows its real dialogs.
struct RealIde {
  QTemporaryDir home;
  Machine m;
  MainWindow window{m};
  IdeHost host{window, m};
  RealIde() {
    qputenv("QUILLANE_HOME", home.path().toUtf8());
    m.host = &host;
    InitLisp(m);
    window.show();
  }
  ~RealIde() { m.host = m.ownHost.get(); }
};

// Runs `act` on the file dialog once it shows modally.
void onFileDialog(std::function<void(QFileDialog*)> act) {
  QTimer::singleShot(20, [act] {
    if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) act(d);
    else onFileDialog(act);
  });
}

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { loadQtTranslations(); }

  void openDialogSpeaksRussianAndStartsAtHome() {
    RealIde ide;
    QString folder, filter;
    QStringList labels;
    onFileDialog([&](QFileDialog* d) {
      folder = d->directory().absolutePath();
      filter = d->nameFilters().value(0);
      for (const QLabel* l : d->findChildren<QLabel*>()) labels << l->text();
      d->reject();
    });
    ide.window.button(1).action->trigger();
    QCOMPARE(folder, QDir(ide.home.path()).absolutePath());
    QCOMPARE(filter, QStringLiteral("Файлы LISP (*.lsp)"));
    QVERIFY2(labels.join('|').contains(QStringLiteral("Имя файла")), qPrintable(labels.join('|')));
  }

  // The dump goes into the file chosen, which need not exist yet.
  void dumpSwitchTakesANewFile() {
    RealIde ide;
    QString path = ide.home.path() + "/new.dmp";
    onFileDialog([&](QFileDialog* d) {
      d->findChild<QLineEdit*>()->setText("new.dmp");
      static_cast<QDialog*>(d)->accept();
    });
    ide.window.mnuDump.action->trigger();
    QVERIFY(ide.m.dumpOn && ide.window.mnuDump.action->isChecked());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("\n***\n"));
  }
};

static RegisterTest<DialogsTest> dialogsTests;

}  // namespace ql

#include "dialogs_test.moc"
