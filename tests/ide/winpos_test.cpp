// The window-position file and the start-up that places the window by it.
#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <fstream>

#include "ide/ide_test.h"
#include "ide/objectlist.h"
#include "ide/startup.h"
#include "ide/winpos.h"
#include "platform/paths.h"

namespace ql {

namespace {

// The temporary stream is flushed and closed at the end of its statement, so the whole text is on
// disk before a test calls placeMainWindow.
void writePosFile(const std::string& text) {
  std::ofstream(windowPosPath()) << text;
}

std::string readPosFile() {
  std::ifstream in(windowPosPath());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

QSize screenSize() { return QGuiApplication::primaryScreen()->geometry().size(); }

}  // namespace

class WindowPosTest : public QObject {
  Q_OBJECT

 private slots:
  void roundTrip() {
    Ide ide;
    ide.window.move(40, 30);
    ide.window.resize(980, 500);
    ide.window.columnWidths = "1200;800;2400;";
    SaveWindowPos(ide.m, ide.window);
    // The place is stored in twips, 15 to a pixel: 40 and 30 become 600 and 450, and 980 x 500
    // becomes 14700 x 7500. The width list is split after its semicolons into three lines, of
    // which the last keeps its semicolon.
    QCOMPARE(readPosFile(), std::string(" 600 \n 450 \n 14700 \n 7500 \n 1200\n 800\n 2400;\n"));
    MainWindow again(ide.m);
    placeMainWindow(again);
    QCOMPARE(again.pos(), QPoint(40, 30));
    QCOMPARE(again.size(), QSize(980, 500));
    QCOMPARE(again.columnWidths, QStringLiteral("1200;800;2400;"));
  }

  void placementRules_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QRect>("place");  // the expected place; empty: as built
    QTest::addColumn<QString>("columns");
    // A negative left or top is raised to 0, while the size from the file still applies: 14700 /
    // 15 = 980 and 7500 / 15 = 500.
    QTest::newRow("negative left and top") << "-300\n-15\n14700\n7500\n" << QRect(0, 0, 980, 500) << "";
    QTest::newRow("four lines") << " 150 \n 300 \n 14700 \n 7500 \n" << QRect(10, 20, 980, 500) << "";
    // One zero among the widths drops the whole list, but the four lines of the place are still
    // used.
    QTest::newRow("a zero column width") << "150\n300\n14700\n7500\n10\n0\n30\n"
                                         << QRect(10, 20, 980, 500) << "";
    QTest::newRow("columns") << "150\n300\n14700\n7500\n 10\n 20\n 30;\n" << QRect(10, 20, 980, 500)
                             << "10;20;30;";
    // 15 twips are one pixel, so this left edge lies just past the screen's width. The file's
    // place is then dropped as a whole, size included.
    QTest::newRow("left beyond the screen") << QString("%1\n0\n14700\n7500\n").arg(toTwips(screenSize().width()) + 15)
                                            << QRect() << "";
    QTest::newRow("higher than the screen") << QString("0\n0\n14700\n%1\n").arg(toTwips(screenSize().height()) + 15)
                                            << QRect() << "";
    QTest::newRow("unreadable width") << "0\n0\nwide\n7500\n" << QRect() << "";
    QTest::newRow("empty") << "" << QRect() << "";
    QTest::newRow("garbage") << "\x01\x02zz\n??\n" << QRect() << "";
    QSize screen = screenSize();
    // This row and the next two bracket how much of the window must stay on the screen. 60 pixels
    // across are too few although 200 remain downwards, 40 downwards are too few at full width,
    // and 100 x 50 are enough.
    QTest::newRow("60 pixels left on the screen")
        << QString("%1\n%2\n14700\n7500\n").arg(toTwips(screen.width() - 60)).arg(toTwips(screen.height() - 200))
        << QRect() << "";
    QTest::newRow("40 pixels high on the screen")
        << QString("0\n%1\n14700\n7500\n").arg(toTwips(screen.height() - 40)) << QRect() << "";
    QTest::newRow("100 x 50 pixels on the screen")
        << QString("%1\n%2\n14700\n7500\n").arg(toTwips(screen.width() - 100)).arg(toTwips(screen.height() - 50))
        << QRect(screen.width() - 100, screen.height() - 50, 980, 500) << "";
  }
  void placementRules() {
    QFETCH(QString, file);
    QFETCH(QRect, place);
    QFETCH(QString, columns);
    Ide ide;
    writePosFile(file.toStdString());
    MainWindow w(ide.m);
    // Taken before the placement, because a rejected file must leave the size as the constructor
    // made it.
    QSize built = w.size();
    placeMainWindow(w);
    // A default QRect is null, having width and height 0, whereas the rows that expect a place
    // carry 980 x 500 and go to the other branch.
    if (place.isNull()) {  // the window's own place, centred
      QCOMPARE(w.size(), built);
      // The absolute value keeps the result from going negative when the window is larger than the
      // screen: a difference of -100 gives 50.
      QCOMPARE(w.pos(), QPoint(std::abs(screenSize().width() - built.width()) / 2,
                               std::abs(screenSize().height() - built.height()) / 2));
    } else {
      QCOMPARE(w.pos(), place.topLeft());
      QCOMPARE(w.size(), place.size());
    }
    QCOMPARE(w.columnWidths, columns);
  }

  // The object list is made at its first use, after the file was read.
  void theObjectListTakesTheFilesColumnWidths() {
    Ide ide;
    writePosFile("150\n300\n14700\n7500\n150\n60\n400\n");
    MainWindow w(ide.m);
    placeMainWindow(w);
    QCOMPARE(w.objectList().ColumnWidths(), QStringLiteral("150;60;400;"));
  }

  void withoutAFileTheWindowIsCentred() {
    Ide ide;
    MainWindow w(ide.m);
    placeMainWindow(w);
    QCOMPARE(w.x(), std::abs(screenSize().width() - w.width()) / 2);
    QCOMPARE(w.y(), std::abs(screenSize().height() - w.height()) / 2);
  }

  void savingOnlyWhenSzsavIsOn() {
    Ide ide;
    ide.m.settings.szSav = false;
    writePosFile(" 1 \n");
    SaveWindowPos(ide.m, ide.window);
    // With szSav off the file must keep its old text, not be emptied or rewritten.
    QCOMPARE(readPosFile(), std::string(" 1 \n"));
  }

  void columnWidthsWithoutEnoughSemicolons() {
    // The rectangle is already in twips here. Numbers from 0 up get a leading blank where a
    // negative one has its minus, and with one width and no semicolon the two missing widths
    // become lines of a single blank.
    QCOMPARE(windowPosText(QRect(0, -15, 15, 30), "1200"),
             std::string(" 0 \n-15 \n 15 \n 30 \n 1200\n \n \n"));
    // A blank list leaves out the three width lines altogether, so the file ends after the height.
    QCOMPARE(windowPosText(QRect(0, 0, 0, 0), "  "), std::string(" 0 \n 0 \n 0 \n 0 \n"));
  }

  void startupWithACommandLineFile() {
    Ide ide;
    std::ofstream(homeFolder() / "start.lsp") << "(CAR '(1 2))\n";
    loadCommandFile(ide.window, ide.m, u"start.lsp");
    QVERIFY(ide.window.flgCmdFile);
    QVERIFY(!ide.m.errFlag && !ide.m.busyFlag);
    // Activation leaves the boxes where they are from now on.
    int res = ide.window.resHeight;
    // The box is moved after resHeight was noted, so an Activate that measured the layout again
    // would show up as a changed height.
    ide.window.Picture1->move(0, ide.window.resTop + 150);
    ide.window.Activate();
    QCOMPARE(ide.window.resHeight, res);
  }

  void mainShowsTheWindowAndMarksTheJournal() {
    QTemporaryDir home;
    // Set before the Machine is built, so that the start-up finds its folder, and the LOG=1
    // written there, in place.
    qputenv("QUILLANE_HOME", home.path().toUtf8());
    {
      std::ofstream(homeFolder() / "quillane.ini") << "LOG=1\n";
    }
    Machine m;
    MainWindow w(m);
    TestHost host(w, m);
    m.host = &host;
    Main(w, m, u"");
    QVERIFY(w.isVisible());
    QVERIFY(w.mnuLog.action->isChecked());
    QVERIFY(w.StatusBar1->text(6).startsWith("Журнал=Вкл "));
    QVERIFY(!w.flgCmdFile);
    // Locals are destroyed in reverse order, so host goes before w and m. The machine gets its own
    // host back here and is not left pointing at a dead one.
    m.host = m.ownHost.get();
  }
};

static RegisterTest<WindowPosTest> windowPosTests;

}  // namespace ql

#include "winpos_test.moc"
