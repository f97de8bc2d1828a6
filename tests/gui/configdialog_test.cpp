// The configuration dialog and its writer, the desktop's and the server's.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <locale>

#include "gui/configdialog.h"
#include "startup/temp_home.h"

namespace ql {
namespace {

// Gives the tests a dialog over a Machine whose host is headless, so what would be message boxes
// can be read back through messages(). The file "quillane.ini" starts out as "old\n": a test can
// then tell an untouched file from a rewritten one and recognise the old text in the backup.
class ConfigDialogTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    writeFile("quillane.ini", "old\n");
  }
  // A dialog filled with the default settings, writing into the home folder.
  std::unique_ptr<ConfigDialog> dialog(Program program = Desktop) {
    // There is no Qt parent, so the unique_ptr is the only owner and the dialog dies at the end of
    // the test body, before the machine it uses.
    auto d = std::make_unique<ConfigDialog>(program, m, nullptr);
    d->file = home_ / (program == Desktop ? "quillane.ini" : "quillaneD.ini");
    d->folder = home_;
    d->fill(Settings());
    return d;
  }
  HeadlessHost& host() { return *m.ownHost; }
  std::vector<Text>& messages() { return host().messages; }
  // Looks for a whole line. The newline put before the text lets the first line match too, and the
  // one after it keeps "szLex=5000" from being found in "szLex=50000".
  bool written(const std::string& line, const std::string& file = "quillane.ini") {
    return ("\n" + readFile(file)).find("\n" + line + "\n") != std::string::npos;
  }

  Machine m;
};

TEST_F(ConfigDialogTest, UntouchedWritesNothing) {
  auto d = dialog();
  // Cleared by hand so that SaveConfig meets a dialog with nothing to save. It must then just
  // close, with no message and no write.
  d->flgChange = false;
  d->show();
  d->SaveConfig();
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(readFile("quillane.ini"), "old\n");
  EXPECT_TRUE(messages().empty());
}

// One text typed into one field. The pointer to member lets a single loop drive different line
// edits of a freshly made dialog.
struct FieldCase {
  const char* name;
  QLineEdit* ConfigDialog::*field;
  const char* typed;
  const char* line;  // nullptr: "Ошибка в параметрах!"
};

TEST_F(ConfigDialogTest, FieldsAreCheckedAndWritten) {
  // Every case changes one field of a dialog with default settings, so a refusal can only come
  // from that field. A number is read from the front of the text: "12abc" gives 12 and "abc" gives
  // 0, which nWin takes and szLex refuses. 4294967296 is 2 to the 32nd, which a plain cut to 32
  // bits would turn into 0; it has to be refused instead.
  const FieldCase cases[] = {
      {"szLex at its bound", &ConfigDialog::txtLex, "50000", "szLex=50000"},
      {"szLex beyond", &ConfigDialog::txtLex, "50001", nullptr},
      {"szOut 0", &ConfigDialog::txtOut, "0", nullptr},
      {"szOut 51", &ConfigDialog::txtOut, "51", nullptr},
      {"nFil has no lower bound", &ConfigDialog::txtNFStream, "-5", "nFil=-5"},
      {"nFil 100", &ConfigDialog::txtNFStream, "100", nullptr},
      {"a leading number", &ConfigDialog::txtNWin, "12abc", "nWin=12"},
      {"letters are 0 for nWin", &ConfigDialog::txtNWin, "abc", "nWin=0"},
      {"letters are 0 for szLex", &ConfigDialog::txtLex, "abc", nullptr},
      {"beyond 32 bits", &ConfigDialog::txtNCOM, "4294967296", nullptr},
      {"hexadecimal", &ConfigDialog::txtInt, "&H10", "tInt=16"},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The home folder and the machine are shared by all cases, so the file and the messages left
    // by the case before are reset first.
    writeFile("quillane.ini", "old\n");
    messages().clear();
    auto d = dialog();
    (d.get()->*c.field)->setText(QString::fromUtf8(c.typed));
    d->SaveConfig();
    if (c.line) {
      EXPECT_TRUE(written(c.line)) << readFile("quillane.ini");
      EXPECT_EQ(messages(), std::vector<Text>{u"Чтобы изменения вступили в силу, перезапустите программу."});
      // The text from before the save has moved into the backup.
      EXPECT_EQ(readFile("quillane.bak"), "old\n");
    } else {
      EXPECT_EQ(messages(), std::vector<Text>{u"Ошибка в параметрах!"});
      EXPECT_EQ(readFile("quillane.ini"), "old\n");
      // A refused save leaves the dialog marked as changed, so the entries still count as unsaved.
      EXPECT_TRUE(d->flgChange);
    }
  }
}

// The manual collection, the editor and the command line take effect even
// when the checks then fail.
TEST_F(ConfigDialogTest, RunningSettingsBeforeTheChecks) {
  auto d = dialog();
  d->chkGC->setChecked(true);
  d->txtCMDLINE->setText("a b");
  // A szLex of 0 is out of range and makes the save fail, after the two settings above have
  // already reached the machine.
  d->txtLex->setText("0");
  d->SaveConfig();
  EXPECT_EQ(messages(), std::vector<Text>{u"Ошибка в параметрах!"});
  EXPECT_EQ(m.settings.mgc, 1);
  EXPECT_EQ(m.settings.cmdLine, u"a b");
  EXPECT_FALSE(d->txtGC->isEnabled());
}

TEST_F(ConfigDialogTest, LibraryAndEditorMustExist) {
  auto d = dialog();
  d->txtLib->setText("./lib.lsp");
  d->SaveConfig();
  // A path that starts with "./" is looked up in the dialog's folder, and the message names the
  // full path that was tested, not the text typed.
  Text tested = fromUtf8((home_ / "lib.lsp").string());
  EXPECT_EQ(messages(), std::vector<Text>{u"Файл " + tested + u" не существут!"});
  writeFile("lib.lsp", "");
  d->txtExtEditor->setText(QString::fromStdString((home_ / "editor").string()));
  // The library exists now, so the same dialog gets as far as the check of the editor.
  d->SaveConfig();
  EXPECT_EQ(messages().back(), u"Файл " + fromUtf8((home_ / "editor").string()) + u" не существут!");
  writeFile("editor", "");
  d->SaveConfig();
  // The desktop writes the library's path as it was typed; the server's dialog writes it in full.
  EXPECT_TRUE(written("Lib=./lib.lsp"));
  EXPECT_TRUE(written("extEditor=" + (home_ / "editor").string()));
}

// The size keeps its fraction, with "." whatever the locale says.
TEST_F(ConfigDialogTest, FractionalFontSizes) {
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  // The locale owns the facet and deletes it, so the bare new needs no delete. The global locale
  // belongs to the whole process and is put back right after the save.
  std::locale saved = std::locale::global(std::locale(std::locale::classic(), new Comma));
  auto d = dialog();
  // Called during the save to supply the looks, which have no text field in this test.
  d->takeLooks = [](Settings& s) {
    s.inputStyle.fontSize = 9.75;
    s.outputStyle.fontSize = 10.123456;
  };
  d->SaveConfig();
  std::locale::global(saved);
  EXPECT_TRUE(written("iFontSize=9.75")) << readFile("quillane.ini");
  // Six significant digits are kept, so 10.123456 is rounded to 10.1235. A whole size such as 12
  // gets no decimal point at all.
  EXPECT_TRUE(written("oFontSize=10.1235"));
  EXPECT_EQ(pointsText(12), u"12");
}

TEST_F(ConfigDialogTest, AFailedWriteKeepsTheFile) {
  auto d = dialog();
  // The folder does not exist, so the new file cannot be created there.
  d->file = home_ / "no-such-folder" / "quillane.ini";
  d->show();
  d->SaveConfig();
  EXPECT_EQ(messages(), std::vector<Text>{u"Не удалось записать файл " + fromUtf8(d->file.string())});
  // The window stays open and marked as changed, so the user's entries are not lost with the
  // failed write.
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(d->flgChange);
  EXPECT_EQ(readFile("quillane.ini"), "old\n");
}

TEST_F(ConfigDialogTest, DesktopCaptions) {
  auto d = dialog();
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Конфигурация"));
  // Without the title bar's close button the dialog is left through its own buttons.
  EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
  QStringList frames, labels;
  for (const QGroupBox* g : d->findChildren<QGroupBox*>()) frames << g->title();
  for (const QLabel* l : d->findChildren<QLabel*>()) labels << l->text();
  for (const char* caption : {"Макс. размер буфера выв. Кб", "Вложенность в дампе:",
                              "Управление журналом ввода:", "Командная строка:", "Внешний редактор:"})
    EXPECT_TRUE(frames.contains(QString::fromUtf8(caption))) << caption;
  // The word is hyphenated only where the label wraps it.
  EXPECT_TRUE(labels.contains(
      QStringLiteral("Граничный процент роста заня\u00ADтости областей памяти, для включения GC")));
  EXPECT_EQ(d->chkLog->text(), QStringLiteral("    Включать при запуске"));
  EXPECT_EQ(d->txtLex->palette().color(QPalette::Text), QColor(Qt::red));
  EXPECT_TRUE(d->optNil->isChecked());
}

TEST_F(ConfigDialogTest, ServerVariant) {
  writeFile("quillaneD.ini", "old\n");
  writeFile("lib.lsp", "");
  auto d = dialog(Server);
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Конфигурация Pellion"));
  // These fields are not made for the server and their pointers stay null, so code shared by both
  // variants must test them before use.
  EXPECT_FALSE(d->txtOut || d->chkLog || d->chkSavePos || d->txtCMDLINE || d->txtExtEditor);
  EXPECT_EQ(d->txtLex->palette().color(QPalette::Text), QColor(Qt::blue));
  d->show();
  EXPECT_FALSE(d->flgChange);  // only what changes while it shows counts
  // The server's bound for szLex is 10000, where the desktop takes up to 50000.
  d->txtLex->setText("10001");
  d->SaveConfig();
  EXPECT_EQ(messages(), std::vector<Text>{u"Ошибка в параметрах!"});
  EXPECT_FALSE(d->flgOk);
  d->txtLex->setText("10000");
  d->txtLib->setText("./lib.lsp");
  d->SaveConfig();
  EXPECT_TRUE(d->flgOk);
  EXPECT_FALSE(d->isVisible());
  // The one message is the refusal from the first save.
  EXPECT_EQ(messages().size(), 1u);  // no restart message
  EXPECT_TRUE(written("szLex=10000", "quillaneD.ini"));
  EXPECT_TRUE(written("Lib=" + (home_ / "lib.lsp").string(), "quillaneD.ini"));
  // The server has no field for szOut, yet the line is written, with 0.
  EXPECT_TRUE(written("szOut=0", "quillaneD.ini"));
  EXPECT_EQ(readFile("quillaneD.ini").find("extEditor"), std::string::npos);
  EXPECT_EQ(readFile("quillaneD.bak"), "old\n");
  d->show();
  // The save before had set flgOk. Showing the dialog again and leaving it by this button must not
  // let that old answer stand.
  d->Command2->click();
  EXPECT_FALSE(d->flgOk);
}

}  // namespace
}  // namespace ql
