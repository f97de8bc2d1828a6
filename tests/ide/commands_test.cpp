// The switches and the commands of the main window that evaluate Lisp
// calls: Open, Save and garbage collection, the dump trace and its viewer,
// and the journal.
#include <QAction>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include "ide/ide_test.h"
#include "ide/startup.h"

namespace ql {

namespace {

// Checks only the shape, such as "05-11-2020 09:30:00", with two digits for day and month. The
// anchors refuse a stamp with other text around it; the values are not checked, so "99-99-2020
// 99:99:99" would pass.
const QRegularExpression Stamp(R"(^\d\d-\d\d-\d{4} \d\d:\d\d:\d\d$)");

bool isStamp(const QString& line) { return Stamp.match(line).hasMatch(); }

}  // namespace

// Every test builds its own Ide, so flags, files and output never carry over. Triggered commands
// ask the test host for files: host.files holds the answers, used up one per dialog, and an empty
// text or a used-up list counts as Cancel. What the dialogs were asked for is recorded in
// host.dialogs.
class CommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void openLoadsALispFileWithItsTranscript() {
    Ide ide;
    ide.write("prog.lsp", "(CAR '(1 2))\n(CAR '(A))\n");
    ide.host.files = {txt(ide.path("prog.lsp"))};
    ide.window.button(1).action->trigger();
    QString note = ";; Файл " + ide.path("prog.lsp") + " успешно загружен\n";
    // The transcript shows each expression of the file with its result below it, and the note
    // about the file comes last.
    QVERIFY2(ide.output().endsWith("(CAR '(1 2))\n\n\n==> 1\n(CAR '(A))\n\n\n==> A\n\n\n" + note),
             qPrintable(ide.output()));
    QCOMPARE(ide.host.dialogs.size(), std::size_t(1));
    QCOMPARE(qs(ide.host.dialogs[0].title), QStringLiteral("Выбор LISP-файла"));
    QCOMPARE(qs(ide.host.dialogs[0].folder), ide.home.path());
    QVERIFY(!ide.m.busyFlag);
    QVERIFY(ide.window.rtfInp->hasFocus());
    // The only answer was used by the first Open. The cancelled one still records its dialog, but
    // adds nothing to the output.
    ide.window.mnuOpen.action->trigger();  // cancelled
    QCOMPARE(qs(ide.host.dialogs[1].folder), ide.home.path());
    QVERIFY(ide.output().endsWith(note));
  }

  // A load from Open or from the command line: Break, pressed as the user
  // presses it, ends the endless loop; the global it set shows Variables.
  void loadsCanBeBrokenAndShowTheirVariables() {
    for (bool fromCommandLine : {false, true}) {
      Ide ide;
      ide.write("forever.lsp", "(SETQ LOADED 1)\n(LOOP (SETQ N 1))\n");
      QAction* breakButton = ide.window.button(18).action;
      bool pressed = false;
      // The load blocks this function, so the press has to come from a timer that fires while the
      // evaluation lets Qt run its events. Declared after the variables its handler refers to, the
      // timer is destroyed before them.
      QTimer poll;
      poll.setInterval(50);
      // Pressed once the load runs its endless loop, after the first line set LOADED.
      connect(&poll, &QTimer::timeout, [&] {
        // An enabled Break means that an evaluation runs, and a global context that is not nil
        // means that the first line has been evaluated. Pressing earlier could break the load
        // before LOADED is set, and the check of Variables at the end would fail.
        if (pressed || !breakButton->isEnabled() || ide.m.isNil(ide.m.globCtx.get())) return;
        pressed = true;
        pressButton(breakButton);
      });
      poll.start();
      {
        // A load that ignored Break would never return, so the wait needs a limit from outside.
        Watchdog watchdog(20, "a load that Break cannot stop");
        if (fromCommandLine) {
          loadCommandFile(ide.window, ide.m, txt(ide.path("forever.lsp")));
        } else {
          ide.host.files = {txt(ide.path("forever.lsp"))};
          pressButton(ide.window.button(1).action);
        }
      }
      QVERIFY(pressed);
      QString note = "Файл " + ide.path("forever.lsp") + " загрузка прервана";
      // From the command line the note goes to the machine's noteText; from Open it is printed
      // into the output box, after ";; ".
      if (fromCommandLine) QCOMPARE(qs(ide.m.noteText), note);
      else QVERIFY2(ide.output().endsWith(";; " + note + "\n"), qPrintable(ide.output()));
      QVERIFY(!breakButton->isEnabled());
      // LOADED was set before the break and survives it, so there is a variable to show.
      QVERIFY(ide.window.button(16).action->isEnabled());
      QVERIFY(ide.window.mnuAsso.action->isEnabled());
    }
  }

  // Pasted into Lisp text, this name would make (RDS "x" (SETQ HACKED 1) "y.lsp").
  void aFileNameWithQuotesLoadsOnlyThatFile() {
    Ide ide;
    QString name = "x\" (SETQ HACKED 1) \"y.lsp";
    ide.write(name, "(SETQ LOADED 2)\n");
    ide.host.files = {txt(ide.path(name))};
    ide.window.mnuOpen.action->trigger();
    QVERIFY2(ide.output().endsWith(";; Файл " + ide.path(name) + " успешно загружен\n"),
             qPrintable(ide.output()));
    // LOADED is 2, so the file itself was read. HACKED is unbound, so the part of the name that
    // looks like a call was never evaluated.
    ide.enter("(LIST LOADED (BOUNDP 'HACKED))");
    QVERIFY2(ide.output().endsWith("\n==> (2 NIL)\n"), qPrintable(ide.output()));
  }

  void openStopsWhenRdsGivesNil() {
    Ide ide;
    // A marker no real evaluation here would give: if it is still 99 afterwards, the failed Open
    // did not count as a timed evaluation.
    ide.m.lastEvalSeconds = 99;
    QString before = ide.output();
    ide.host.files = {txt(ide.path("missing.lsp"))};
    ide.window.mnuOpen.action->trigger();
    QCOMPARE(ide.output(), before);
    // The reason is left in errText alone; the output box gets neither an error nor the note of
    // success.
    QCOMPARE(qs(ide.m.errText), "RDS: Файл " + ide.path("missing.lsp") + " не найден!");
    QCOMPARE(ide.m.lastEvalSeconds, 99.0);
  }

  // A ".tvo" name, in any letter case, saves and opens a workspace image.
  void imagesGoThroughTheImageCommands() {
    Ide ide;
    ide.enter("(SETQ KEPT 5)");
    ide.host.files = {txt(ide.path("w.TVO"))};
    ide.window.mnuSave.action->trigger();
    QVERIFY(QFile::exists(ide.path("w.TVO")));
    // Changed after the save, so that the 5 found at the end can only come from the image.
    ide.enter("(SETQ KEPT 6)");
    // The save used up its answer, so the same name is supplied again for the opening.
    ide.host.files = {txt(ide.path("w.TVO"))};
    QElapsedTimer restore;
    restore.start();
    ide.window.mnuOpen.action->trigger();
    // Each of the four progress steps stays on screen for 200 ms.
    QVERIFY2(restore.elapsed() >= 800, qPrintable(QString::number(restore.elapsed())));
    QVERIFY2(qs(ide.host.messages.back()).startsWith("Подтвердите восстановление из образа ядра "),
             qPrintable(qs(ide.host.messages.back())));
    QVERIFY2(ide.output().contains("\nВосстановление из образа Quillane-Image "), qPrintable(ide.output()));
    ide.enter("KEPT");
    QVERIFY2(ide.output().endsWith("\n==> 5\n"), qPrintable(ide.output()));
  }

  // The state file loads back into a fresh machine.
  void saveWritesTheStateFile() {
    Ide ide;
    ide.enter("(SETQ KEPT '(1 \"two\"))");
    ide.host.files = {txt(ide.path("state.lsp"))};
    ide.window.button(2).action->trigger();
    QString note = ";; Состояние сохранено в файле " + ide.path("state.lsp") + "\n";
    QVERIFY2(ide.output().endsWith(note), qPrintable(ide.output()));
    QCOMPARE(qs(ide.host.dialogs[0].title), QStringLiteral("Выбор файла для сохранения"));
    QVERIFY(!ide.m.busyFlag);
    // The list is written with a quote, so that loading the line gives back the list instead of
    // calling 1 as a function.
    QVERIFY(ide.lines("state.lsp").contains("(SETQ KEPT '(1 \"two\"))"));
    // Clears the variables first; otherwise KEPT could still hold its value from before the save.
    ide.enter("(RESTART)");
    ide.host.files = {txt(ide.path("state.lsp"))};
    ide.window.mnuOpen.action->trigger();
    ide.enter("KEPT");
    QVERIFY2(ide.output().endsWith("\n==> (1 \"two\")\n"), qPrintable(ide.output()));
    ide.window.mnuSave.action->trigger();  // cancelled: the folder of the last save
    QCOMPARE(qs(ide.host.dialogs.back().folder), ide.home.path());
  }

  void gcShowsTheCollectorsNoteEchoOrNot() {
    Ide ide;
    for (bool echo : {true, false}) {
      ide.m.echoFlag = echo;
      // With 99 put in beforehand, panel 4 would show "99.00 сек." if the collection did not store
      // and show its own time.
      ide.m.lastEvalSeconds = 99;
      ide.window.button(14).action->trigger();
      QVERIFY2(ide.output().contains(QRegularExpression("\n;; Утилизировано ячеек: \\d+; атомов: \\d+\\.\n$")),
               qPrintable(ide.output()));
      QVERIFY(ide.panel(4) != "99.00 сек.");
      // A collection is evaluated like an input, so the busy flag and the expression being
      // evaluated must both be cleared when it ends.
      QVERIFY(!ide.m.busyFlag && !ide.m.topExpr);
    }
  }

  void switchesFlipTheirFlagAndMark() {
    Ide ide;
    MainWindow& w = ide.window;
    // Echo starts switched on, so the first trigger turns it off.
    w.mnuEcho.action->trigger();
    QVERIFY(!ide.m.echoFlag && !w.mnuEcho.action->isChecked());
    // The toolbar button and the menu item share one flag and one mark: the button turns the
    // statistics on here and the menu item turns them off below.
    w.button(10).action->trigger();
    QVERIFY(ide.m.statFlag && w.mnuStat.action->isChecked());
    QCOMPARE(ide.panel(6), QStringLiteral("Журнал=Выкл Эхо=Выкл Стат=Вкл Дамп=Выкл "));
    w.mnuStat.action->trigger();
    QVERIFY(!ide.m.statFlag && !w.mnuStat.action->isChecked());
    // The builtins leave these marks alone.
    ide.enter("(ECHO T)");
    ide.enter("(STAT)");
    // Both flags are on while both marks are off, so code must read the flag, not the mark, to
    // learn the state.
    QVERIFY(ide.m.echoFlag && ide.m.statFlag);
    QVERIFY(!w.mnuEcho.action->isChecked() && !w.mnuStat.action->isChecked());
  }

  // All but the journal switch wait while an evaluation runs.
  void busyCommandsDoNothing() {
    Ide ide;
    MainWindow& w = ide.window;
    // Set by hand; no evaluation really runs. The commands look at this flag alone.
    ide.m.busyFlag = true;
    QString before = ide.output();
    for (Command* c : {&w.mnuEcho, &w.mnuStat, &w.mnuDump, &w.mnuShowDump, &w.mnuOpen, &w.mnuSave,
                       &w.mnuGC})
      c->action->trigger();
    QVERIFY(ide.m.echoFlag && w.mnuEcho.action->isChecked());
    QVERIFY(!ide.m.statFlag && !w.mnuStat.action->isChecked() && !w.mnuDump.action->isChecked());
    // Open, Save and the dump switch give up before they ask for a file.
    QVERIFY(ide.host.dialogs.empty());
    QCOMPARE(ide.output(), before);
    w.mnuLog.action->trigger();
    QVERIFY(ide.m.journal && w.mnuLog.action->isChecked());
  }

  void journalSwitchedTwice() {
    Ide ide;
    MainWindow& w = ide.window;
    w.button(9).action->trigger();
    QVERIFY(w.mnuLog.action->isChecked());
    QVERIFY(ide.panel(6).startsWith("Журнал=Вкл "));
    ide.enter("(CAR '(A))");
    w.mnuLog.action->trigger();
    QVERIFY(!w.mnuLog.action->isChecked() && !ide.m.journal);
    w.mnuLog.action->trigger();
    w.button(9).action->trigger();
    QStringList l = ide.lines("quillane.log");
    // The nine lines are the opening, a stamp, the input, a stamp, the result, an empty line and
    // the closing, then the opening and closing of the second round. The second round adds to the
    // file and does not replace it.
    QVERIFY2(l.size() == 9, qPrintable(l.join('|')));
    QVERIFY(l[0].startsWith("<<< ") && l[0].endsWith(" Журнал открыт >>>"));
    QVERIFY(isStamp(l[1]) && isStamp(l[3]));
    QCOMPARE(l[2], QStringLiteral("(CAR '(A))"));
    QCOMPARE(l[4], QStringLiteral("A"));
    QCOMPARE(l[5], QString());
    for (int i : {6, 8}) QVERIFY(l[i].startsWith("<<< ") && l[i].endsWith(" Журнал закрыт >>>"));
    QVERIFY(l[7].endsWith(" Журнал открыт >>>"));
    QVERIFY(!w.mnuLog.action->isChecked());
  }

  void dumpCommand() {
    Ide ide;
    MainWindow& w = ide.window;
    // The first answer is empty and cancels the dialog, which must leave the trace off and the
    // mark clear. The second names the file.
    ide.host.files = {Text(), txt(ide.path("t.dmp"))};
    w.mnuDump.action->trigger();  // cancelled
    QVERIFY(!ide.m.dumpOn && !w.mnuDump.action->isChecked() && !ide.m.busyFlag);
    QCOMPARE(qs(ide.host.dialogs[0].title), QStringLiteral("Выбор DUMP-файла"));
    QCOMPARE(qs(ide.host.dialogs[0].filter), QStringLiteral("Файлы DUMP|*.dmp"));
    w.button(11).action->trigger();
    QVERIFY(ide.m.dumpOn && w.mnuDump.action->isChecked());
    QCOMPARE(qs(ide.m.dump.fileName), ide.path("t.dmp"));
    QStringList l = ide.lines("t.dmp");
    // Read before anything is evaluated, so these lines are just the header with the time.
    QCOMPARE(l.size(), 5);
    QVERIFY(l[0].isEmpty() && l[1] == "***" && isStamp(l[2]) && l[3] == "***" && l[4].isEmpty());
    ide.enter("(CAR '(A))");
    w.mnuDump.action->trigger();
    // Switching off closes the file and forgets its name, so the next start has to ask again.
    QVERIFY(!ide.m.dumpOn && !ide.m.dump.file && !w.mnuDump.action->isChecked());
    QVERIFY(ide.m.dump.fileName.empty());
    QVERIFY(ide.lines("t.dmp").contains("CAR вход: A=(A)"));
  }

  // DUMP* flips the mark, UNDUMP* clears it: the mark can show the other
  // state than the trace.
  void dumpBuiltinsAndTheMark() {
    Ide ide;
    MainWindow& w = ide.window;
    ide.enter("(DUMP* \"a\")");
    QVERIFY(w.mnuDump.action->isChecked());
    ide.enter("(DUMP* \"b\")");
    // The second call moves the trace to another file and keeps it on, but flips the mark off.
    QVERIFY(ide.m.dumpOn && !w.mnuDump.action->isChecked());
    ide.enter("(UNDUMP*)");
    // The mark was clear already and stays so; a flip would have set it.
    QVERIFY(!w.mnuDump.action->isChecked());
  }

  // The trace pauses while its file is shown and goes on into it afterwards,
  // also when the viewer's dialog is cancelled.
  void dumpViewer() {
    Ide ide;
    MainWindow& w = ide.window;
    // In order: the trace's file, a cancelled viewer, the viewer on that same file, and a file
    // that does not exist. Closing the viewer asks for nothing and uses up no answer.
    ide.host.files = {txt(ide.path("v.dmp")), Text(), txt(ide.path("v.dmp")), txt(ide.path("none.dmp"))};
    w.mnuDump.action->trigger();
    w.button(12).action->trigger();  // cancelled
    QVERIFY(ide.m.dump.file && !w.rtfTrace->isVisible());
    ide.enter("(CAR '(A))");
    w.mnuShowDump.action->trigger();
    QVERIFY(w.rtfTrace->isVisible() && !w.rtfInp->isVisible());
    QVERIFY(w.rtfTrace->toPlainText().contains("CAR вход: A=(A)"));
    // While the viewer covers the input box the other commands are locked, but the viewer's own
    // button and menu item stay usable, since they are the way back.
    QVERIFY(!w.button(1).enabled() && w.button(12).enabled() && w.mnuShowDump.enabled());
    // The trace's file is open again as soon as the viewer has read it, not only after it is
    // closed.
    QVERIFY(ide.m.dump.file);
    w.mnuShowDump.action->trigger();
    QVERIFY(!w.rtfTrace->isVisible() && w.rtfInp->isVisible() && w.button(1).enabled());
    ide.enter("(CAR '(B))");
    w.mnuShowDump.action->trigger();
    QCOMPARE(ide.host.messages,
             std::vector<Text>{txt("Файл " + ide.path("none.dmp") + " не найден!")});
    QVERIFY(!w.rtfTrace->isVisible() && ide.m.dump.file);
    w.mnuDump.action->trigger();
    // This call was traced after the viewing, so its line shows that the trace went on in the same
    // file.
    QVERIFY(ide.lines("v.dmp").contains("CAR вход: A=(B)"));
  }
};

// Registers the class while static objects are set up. The moc file included at the end is needed
// because a class with Q_OBJECT is defined in a .cpp file.
static RegisterTest<CommandsTest> commandsTests;

}  // namespace ql

#include "commands_test.moc"
