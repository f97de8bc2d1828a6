// The executable builder: the payload's fields, escaping, scramble and
// trailer; the entries and definitions it takes from the machine; the file
// it writes; and its dialog.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <sys/stat.h>

#include "ide/askstart.h"
#include "ide/exebuilder.h"
#include "ide/ide_test.h"
#include "ide/stub/payload.h"

namespace ql {

namespace {

// Follows a standalone program through its stages: a request drawn from the machine becomes an
// ExeProgram, then payload text, then scrambled bytes with a trailer behind a stub, and
// readExeProgram leads back from the bytes. The helpers here build requests, read files and
// compare programs. The tests are private slots of three QObject classes, registered by static
// objects at the end. Tests that need a machine create their own Ide, so definitions do not carry
// over from one to the next.
ExeRequest requestFor(Machine& m, TextView start, bool tickAll) {
  ExeRequest r;
  r.start = start;
  r.rows = parametersInForce(m.settings);
  if (tickAll)
    for (const ExeEntry& e : exeEntries(m)) r.ticked.insert(e.text);
  return r;
}

// A file that cannot be opened gives an empty string.
std::string fileBytes(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The span does not own its bytes, so the string must outlive it.
std::span<const uint8_t> bytesOf(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// A key sent to the widget itself, leaving the application's focus alone.
void press(QWidget* w, Qt::Key key) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Compares field by field, so a field added to ExeProgram has to be added here too, or the round
// trips will not notice its loss.
bool sameProgram(const ExeProgram& a, const ExeProgram& b) {
  return a.caption == b.caption && a.parameters == b.parameters && a.showWindow == b.showWindow &&
         a.reportEnd == b.reportEnd && a.definitions == b.definitions && a.start == b.start;
}

}  // namespace

class PayloadTest : public QObject {
  Q_OBJECT
 private slots:
  void fieldsOfAProgram() {
    Ide ide;
    ide.enter("(DEFUN F (X) (+ X 1))");
    const Text all = payloadText(exeProgram(ide.m, requestFor(ide.m, u"  (F 2)\n", true)));
    QVERIFY(all.starts_with(u"mCap=|szOst=10000|szAst=10000|szLex=10000|szHash=100|"));
    // The blanks and the line feed around the start expression are gone, and the function is
    // stored as a SEXPR with its LAMBDA, not as the DEFUN that was entered.
    QVERIFY2(all.ends_with(u"|tInt=5000|fStart=1|fTerm=1||(SEXPR F ( LAMBDA (X) (+ X 1)) )||(F 2)||"), toUtf8(all).c_str());
    const Text none = payloadText(exeProgram(ide.m, requestFor(ide.m, u"(F 2)", false)));
    // An item ends with a bar and a group of items with one more. Without definitions their group
    // is just its closing bar, which makes three bars in a row before the start expression.
    QVERIFY(none.ends_with(u"|fTerm=1|||(F 2)||"));
  }

  void escapedFieldsComeBackWhole() {
    // The texts put the separator and the escape character at the beginning, at the end and next
    // to each other. They go into several fields at once, so a bar left unescaped would shift the
    // fields that follow.
    for (const char16_t* text : {u"a|b", u"\\", u"\\|", u"x\\", u"||\\\\|", u"|", u"(PRINT \"a|b\\\")"}) {
      ExeProgram p;
      p.caption = text;
      p.parameters[3] = text;
      p.definitions = {text, u"(SETQ A 1)", text};
      p.start = text;
      p.showWindow = true;
      auto back = parsePayload(payloadText(p));
      QVERIFY2(back && sameProgram(*back, p), toUtf8(text).c_str());
    }
  }

  void scrambleUndoesItselfForEveryKey() {
    std::string text(1100, '\0');
    // Since 7 and 256 have no common factor, the pattern runs through all byte values, more than
    // four times in 1100 bytes.
    for (std::size_t i = 1; i < text.size(); ++i) text[i] = char(i * 7);
    for (int k = 1; k <= 255; ++k) {
      // The first byte is the key. It must stay as it is, or the second call could not undo the
      // first.
      text[0] = char(k);
      std::string s = text;
      scramble(s);
      QVERIFY(s != text && s[0] == text[0]);
      scramble(s);
      QCOMPARE(s, text);
    }
  }

  void trailerAndBadFiles() {
    ExeProgram p;
    p.start = u"(PRINT \"привет\")";
    // The literal is split because the E of ELF is a hexadecimal digit and would otherwise be read
    // as part of the escape.
    const std::string stub = "\x7F" "ELF stub bytes";
    const std::string file = stub + exeTail(p, 200, int32_t(stub.size()));
    const std::string payload = toUtf8(payloadText(p));
    // The file consists of the stub, one key byte, the payload and a trailer of 12 bytes: four for
    // the length of the stub and eight for the mark.
    QCOMPARE(file.size(), stub.size() + 1 + payload.size() + 12);
    // The stub has 15 bytes, stored as 0F with the lowest byte first. The length 12 is given
    // because the literal would otherwise end at its first zero byte.
    QCOMPARE(file.substr(file.size() - 12), std::string("\x0F\0\0\0QUILLANE", 12));
    QCOMPARE(uint8_t(file[stub.size()]), uint8_t(200));
    auto back = readExeProgram(bytesOf(file));
    QVERIFY(back && sameProgram(*back, p));

    std::string tooLong = file;
    tooLong[tooLong.size() - 12] = char(0x7F);  // a stub length past the payload
    std::string noPayload = stub + std::string("\x0F\0\0\0QUILLANE", 12);
    std::string zeroKey = file;
    zeroKey[stub.size()] = 0;
    // The cases are a file without a trailer, a wrong stub length, nothing between stub and
    // trailer, a zero key, a file shorter than a trailer and a trailer that lacks its last byte.
    for (const std::string& bad : {stub, tooLong, noPayload, zeroKey, std::string("QUILLANE"),
                                   file.substr(0, file.size() - 1)})
      QVERIFY(!readExeProgram(bytesOf(bad)));
  }
};

class BuilderTest : public QObject {
  Q_OBJECT
 private slots:
  void entriesAndTheirDefinitions() {
    Ide ide;
    QVERIFY(exeEntries(ide.m).empty());  // _VER and the system's own atoms are not offered
    ide.enter("(DEFUN F (X) (+ X 1))");
    ide.enter("(DEFMACRO M (X) X)");
    ide.enter("(CSETQ S \"a \"\"q\"\" b\")");
    ide.enter("(CSETQ C 'CAR)");
    ide.enter("(CSETQ L '(1 2))");
    ide.enter("(CSETQ Y 'ZZZ)");
    // A body of 3500 elements, beyond the printer's pair limit.
    ide.enter("(DEFUN BIG () '(" + QString("7 ").repeated(3500) + "))");
    std::vector<Text> texts;
    for (const ExeEntry& e : exeEntries(ide.m)) texts.push_back(e.text);
    // Functions and macros come before constants. The list in L and the plain atom in Y are not
    // offered, while a string and the name of the built-in CAR are.
    const std::vector<Text> offered = {u"[SEXPR] F", u"[SMACRO] M", u"[SEXPR] BIG", u"[CONST] S", u"[CONST] C"};
    Text got;
    for (const Text& t : texts) got += t + u";";
    QVERIFY2(texts == offered, toUtf8(got).c_str());
    const ExeProgram p = exeProgram(ide.m, requestFor(ide.m, u"(F 1)", true));
    QCOMPARE(p.definitions.size(), std::size_t(5));
    // A definition is written so that it can be read in again: quotes inside the string are
    // doubled and the atom keeps its quote mark.
    QVERIFY(std::find(p.definitions.begin(), p.definitions.end(), u"(CSETQ S \"a \"\"q\"\" b\")") != p.definitions.end());
    QVERIFY(std::find(p.definitions.begin(), p.definitions.end(), u"(CSETQ C 'CAR)") != p.definitions.end());
    const auto big = std::find_if(p.definitions.begin(), p.definitions.end(),
                                  [](const Text& d) { return d.starts_with(u"(SEXPR BIG"); });
    QVERIFY(big != p.definitions.end());
    // All 3500 elements must be there, since a body cut at the printer's limit would change the
    // program. The L makes both sides the same type, which QCOMPARE needs.
    QCOMPARE(std::count(big->begin(), big->end(), u'7'), 3500L);
  }

  void keysAreNeverZero() {
    Ide ide;
    // readExeProgram refuses a file whose key is zero. If zero came up once in 256 draws, 2000
    // tries would miss it in fewer than one run in a thousand.
    for (int i = 0; i < 2000; ++i) QVERIFY(exeKey(ide.m) != 0);
  }

  void writesTheFileWholeOrNotAtAll() {
    QTemporaryDir dir;
    const std::string stubBytes(5000, 'S');
    std::ofstream(dir.filePath("stub").toStdString(), std::ios::binary) << stubBytes;
    ExeProgram p;
    p.start = u"(F 2)";
    const QString target = dir.filePath("prog");
    QVERIFY(writeExecutable(target.toStdString(), dir.filePath("stub").toStdString(), p, 9));
    const std::string file = fileBytes(target);
    QCOMPARE(file.size(), 5000 + 1 + toUtf8(payloadText(p)).size() + 12);
    auto back = readExeProgram(bytesOf(file));
    QVERIFY(back && back->start == u"(F 2)");
    struct stat st {};
    QVERIFY(::stat(target.toUtf8().constData(), &st) == 0);
    // The mask can be read only by setting it, so it is put back at once. The file should have
    // 0755 less the mask: 022 leaves 0755 and 077 leaves 0700.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    QCOMPARE(st.st_mode & 0777, 0755 & ~mask);
    // First the target's folder is missing, then the stub; both must be reported as failures.
    QVERIFY(!writeExecutable(dir.filePath("none/prog").toStdString(), dir.filePath("stub").toStdString(), p, 9));
    QVERIFY(!writeExecutable(target.toStdString(), dir.filePath("nostub").toStdString(), p, 9));
    QCOMPARE(fileBytes(target), file);  // the failed write left the old file
    // The two files are the stub and the program, so a temporary file left beside them would raise
    // the count.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
  }

  void systemProgramNames() {
    // Letter case and a final .exe make no difference, but the name must match as a whole:
    // myostrane only ends like a system program and is allowed.
    for (const char16_t* name : {u"Pellion.exe", u"OSTRANE", u"drovel.EXE", u"zerrow"}) QVERIFY(isSystemProgramName(name));
    for (const char16_t* name : {u"pellion.exe.bak", u"myostrane", u"noname"}) QVERIFY(!isSystemProgramName(name));
  }

  void commandChecks() {
    Ide ide;
    QVERIFY(!buildExecutable(ide.m, requestFor(ide.m, u"  \n ", true)));
    // The text for a failing check looks whether there is a message before it takes the first one.
    QVERIFY2(ide.host.messages == std::vector<Text>{u"Не задано стартовое выражение!"}, toUtf8(ide.host.messages.empty() ? Text(u"none") : ide.host.messages[0]).c_str());
    ide.host.messages.clear();
    ExeRequest r = requestFor(ide.m, u"(F 1)", true);
    r.path = fromUtf8(ide.path("existing").toStdString());
    ide.write("existing", "old");
    // The canned No answers the question about overwriting, and the old contents must survive it.
    ide.host.answers = {Host::Answer::No};
    QVERIFY(!buildExecutable(ide.m, r));
    QVERIFY(ide.host.messages == std::vector<Text>{u"Файл " + r.path + u" существует. Перезаписать?"});
    QCOMPARE(fileBytes(ide.path("existing")), std::string("old"));
  }
};

class AskStartTest : public QObject {
  Q_OBJECT
 private slots:
  void fillsEditsAndKeeps() {
    Ide ide;
    ide.enter("(DEFUN ZED () 1)");
    ide.enter("(DEFUN ABC () 1)");
    ide.enter("(CSETQ K 5)");
    AskStartDialog d(ide.m, &ide.window);
    d.prepare();
    QCOMPARE(d.Text2->text(), ide.path("noname"));
    QCOMPARE(d.List1->count(), 3);
    // The list is sorted by its text and not by the order of definition: the constant comes first,
    // then ABC, then ZED.
    QCOMPARE(d.List1->item(0)->text(), QString("[CONST] K"));
    QCOMPARE(d.List1->item(2)->text(), QString("[SEXPR] ZED"));
    QCOMPARE(d.List1->currentRow(), 0);
    for (int i = 0; i < 3; ++i) QCOMPARE(d.List1->item(i)->checkState(), Qt::Checked);
    QCOMPARE(d.List2->count(), 10);
    QCOMPARE(d.List2->item(9)->text(), QString("Время принудительного прерывания = 5000"));
    // Names are padded so that the values line up: the equals sign stands at index 33, and after
    // one blank the value begins at 35.
    for (int i = 0; i < 10; ++i) QCOMPARE(d.List2->item(i)->text().indexOf('=') + 2, 35);

    // The row editor: a click loads the value, Enter stores it.
    d.List2->setCurrentRow(2);
    d.rowClicked();
    QCOMPARE(d.Text3->text(), QString("10000"));
    // The blanks around the number are dropped when Enter stores it.
    d.Text3->setText(" 20000 ");
    press(d.Text3, Qt::Key_Return);
    QCOMPARE(d.List2->item(2)->text(), QString("Число лексем S-выражения         = 20000"));
    press(d.Text3, Qt::Key_Down);
    QCOMPARE(d.Text3->text(), QString("100"));  // the next row, szHash

    d.chkShowDisp->click();
    QVERIFY(!d.chkShowDisp->isChecked() && !d.Text4->isEnabled());
    d.List1->item(1)->setCheckState(Qt::Unchecked);
    d.Text1->setPlainText("(ZED)");
    // The field is disabled by now, but setting its text from code still works, and the request
    // carries the caption even with the window switched off.
    d.Text4->setText("Caption");
    d.Command1->click();
    QVERIFY(d.flgConfirm && !d.isVisible());
    ExeRequest r = d.request();
    // Row 1 of the sorted list is ABC, so unticking it leaves K and ZED.
    QVERIFY(r.ticked == (std::set<Text>{u"[CONST] K", u"[SEXPR] ZED"}));
    QVERIFY(!r.showWindow && r.reportEnd && r.caption == u"Caption");
    // Rows and parameters share their index, so the edit in row 2 arrives as parameter 2.
    QCOMPARE(exeProgram(ide.m, r).parameters[2], Text(u"20000"));

    // The next build keeps the start expression, caption and check boxes;
    // the rows show the values in force again.
    d.prepare();
    QCOMPARE(d.Text1->toPlainText(), QString("(ZED)"));
    QCOMPARE(d.Text4->text(), QString("Caption"));
    QVERIFY(!d.chkShowDisp->isChecked());
    QCOMPARE(d.List2->item(2)->text(), QString("Число лексем S-выражения         = 10000"));
    // ABC is ticked again: prepare() rebuilds the list of entries and forgets the earlier choice.
    QCOMPARE(d.List1->item(1)->checkState(), Qt::Checked);
  }

  void pickerRefusesSystemPrograms() {
    Ide ide;
    AskStartDialog d(ide.m, &ide.window);
    d.prepare();
    // The first two names belong to system programs and are turned down, each followed by a new
    // dialog. One click therefore opens three dialogs before /x/prog is accepted.
    ide.host.files = {u"/somewhere/Pellion.exe", u"/x/ostrane", u"/x/prog"};
    d.Command3->click();
    QCOMPARE(d.Text2->text(), QString("/x/prog"));
    QCOMPARE(ide.host.dialogs.size(), std::size_t(3));
    QVERIFY(ide.host.dialogs[0].title == u"Выбор пути и имени EXE-файла");
    d.Command3->click();  // cancelled: unchanged
    QCOMPARE(d.Text2->text(), QString("/x/prog"));
  }
};

// These objects are constructed before main begins, which puts the classes on record for the test
// runner. The moc file included at the end is needed because the Q_OBJECT classes are defined in a
// source file.
static RegisterTest<PayloadTest> payloadTests;
static RegisterTest<BuilderTest> builderTests;
static RegisterTest<AskStartTest> askStartTests;

}  // namespace ql

#include "standalone_test.moc"
