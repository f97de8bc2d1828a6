/*
 * Checks the file, colour and font choosers at two levels. The first tests evaluate SYSGET...
 * forms on a machine whose host answers from queues, which shows how results are turned into Lisp
 * values, what the choosers are asked with and which arguments are refused. The QtChoosers tests
 * call the Qt host directly and work the real modal dialogs. A chooser blocks until its dialog
 * closes, so whatever is to answer it must be set on a timer before the call.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>

#include "core/dispatch.h"
#include "core/eval.h"
#include "core/reader.h"
#include "gui/guibindings.h"
#include "gui/qthost.h"
#include "gui/units.h"
#include "support/lisp_test.h"

namespace ql {
namespace {

// A user who answers the choosers from queues, after the headless host has
// recorded what was shown; an empty queue cancels.
struct AnsweringHost : HeadlessHost {
  // Open and save dialogs draw on this one queue, so answers must be queued in the order of the
  // calls.
  std::deque<Text> files;
  std::deque<uint32_t> colors;
  std::deque<FontChoice> fonts;
  // Adds the GUI functions to the builtins; the SYSGET... forms under test depend on them.
  std::span<const std::span<const Binding>> extraBindings() const override { return guiBindings(); }
  Text chooseOpenFile(TextView filter, TextView folder, TextView title) override {
    HeadlessHost::chooseOpenFile(filter, folder, title);
    // An empty text is how a file chooser reports a cancel, so it needs no separate test for an
    // empty queue.
    return next(files, Text());
  }
  Text chooseSaveFile(TextView filter, TextView folder, TextView title) override {
    HeadlessHost::chooseSaveFile(filter, folder, title);
    return next(files, Text());
  }
  std::optional<uint32_t> chooseColor(TextView caption, std::optional<uint32_t> start) override {
    HeadlessHost::chooseColor(caption, start);
    // Black is the valid answer 0, so a cancel has to be an empty optional. The 0u passed to
    // next() below is never returned, because the queue is known to hold something.
    if (colors.empty()) return {};
    return next(colors, 0u);
  }
  std::optional<FontChoice> chooseFont(TextView caption, const std::optional<FontChoice>& start) override {
    HeadlessHost::chooseFont(caption, start);
    if (fonts.empty()) return {};
    return next(fonts, FontChoice{});
  }
  template <class T>
  static T next(std::deque<T>& queue, T none) {
    if (queue.empty()) return none;
    T v = queue.front();
    queue.pop_front();
    return v;
  }
};

struct CommonDialogs : ::testing::Test {
  // Declared before the machine, so it is destroyed after it: the machine holds a pointer to the
  // host for its whole life.
  AnsweringHost host;
  Machine m;
  CommonDialogs() {
    // The host has to be in place before registerBuiltins, since it is the one that offers the
    // extra bindings.
    m.host = &host;
    registerBuiltins(m);
  }
  std::string run(const std::string& text) {
    // The Ref holds the expression while EVAL works on the bare pointer.
    Ref x = ReadExpr(m, fromUtf8(text));
    Ref r = EVAL(m, x.get());
    return testing::outcome(m, r.get());
  }
};

TEST_F(CommonDialogs, ResultsAsTheSystemWritesThem) {
  // Five colours go to the loop and the sixth to BITSP. Leading zeros are not written, so 0x00FF00
  // reads &HFF00 and black reads &H0.
  host.colors = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF, 0x123456};
  for (const char* expected : {"&HFF0000", "&HFF00", "&HFF", "&H0", "&HFFFFFF"})
    EXPECT_EQ(run("(SYSGETCOLOR)"), expected);
  EXPECT_EQ(run("(BITSP (SYSGETCOLOR))"), "T");
  host.fonts = {{u"DejaVu Sans", 12, true, false}, {u"DejaVu Sans Mono", 10.5, false, true}};
  EXPECT_EQ(run("(SYSGETFONT)"), "(\"DejaVu Sans\" 12 T NIL)");
  // The font is stored in F and looked at twice, since a second call would meet an empty queue and
  // give NIL. Size 12 prints as a whole number, while 10.5 has to arrive as a float.
  EXPECT_EQ(run("(PROG (F) (SETQ F (SYSGETFONT)) (RETURN (LIST F (FLOATP (CADR F)))))"),
            "((\"DejaVu Sans Mono\" 10.5 NIL T) T)");
  host.files = {u"/tmp/chosen one.lsp", u"/tmp/saved.lsp"};
  EXPECT_EQ(run("(SYSGETOPENNAME \"/tmp\")"), "\"/tmp/chosen one.lsp\"");
  EXPECT_EQ(run("(SYSGETSAVENAME \"/tmp\" \"Файлы LISP|*.lsp\" 'ЗАПИСЬ)"), "\"/tmp/saved.lsp\"");
}

TEST_F(CommonDialogs, WhatTheDialogsAreAskedWith) {
  // The queues are empty, so all five calls are cancelled, but the headless host records each
  // request before the answer is looked up.
  run("(SYSGETOPENNAME \"/tmp\")");
  run("(SYSGETOPENNAME \"/tmp\" \"Тексты|*.txt\" 'ЗАГОЛОВОК)");
  run("(SYSGETSAVENAME \"\" \"Все|*.*\")");
  run("(SYSGETCOLOR)");
  run("(SYSGETFONT)");
  ASSERT_EQ(host.choosers.size(), 5u);
  auto shown = [&](std::size_t i) {
    const auto& c = host.choosers[i];
    // The filter has a bar of its own between description and pattern, so \"Все файлы|*.*\" fills
    // two of the places in the joined text.
    return toUtf8(c.kind + u"|" + c.title + u"|" + c.filter + u"|" + c.folder);
  };
  EXPECT_EQ(shown(0), "open|Открыть|Все файлы|*.*|/tmp");
  EXPECT_EQ(shown(1), "open|ЗАГОЛОВОК|Тексты|*.txt|/tmp");
  EXPECT_EQ(shown(2), "save|Сохранить как...|Все|*.*|");
  EXPECT_EQ(shown(3), "color|Цвет||");
  EXPECT_EQ(shown(4), "font|Выбор фонта...||");
}

// Cancelling is no error; argument errors show no dialog.
TEST_F(CommonDialogs, CancelGivesNilAndErrorsAskNothing) {
  for (const char* form : {"(SYSGETOPENNAME \"\")", "(SYSGETSAVENAME \"\" \"\")", "(SYSGETCOLOR)", "(SYSGETFONT)"}) {
    EXPECT_EQ(run(form), "NIL") << form;
    // An error could be mistaken for a cancel by its value alone, so the flag is checked as well.
    EXPECT_FALSE(m.errFlag) << form;
  }
  // Forgets the four cancelled choosers, so that the last check speaks only for the calls with
  // wrong arguments.
  host.choosers.clear();
  struct Case {
    const char* form;
    const char* message;
  } cases[] = {
      {"(SYSGETOPENNAME)", "Параметры sysGetOpenName опущены"},
      {"(SYSGETOPENNAME 5)", "Первый параметр sysGetOpenName - не строка"},
      {"(SYSGETOPENNAME \"\" NIL)", "Второй параметр sysGetOpenName - не строка"},
      {"(SYSGETSAVENAME)", "Все параметры sysGetSaveName опущены"},
      {"(SYSGETSAVENAME \"\")", "Второй параметр sysGetSaveName опущен"},
      {"(SYSGETSAVENAME 1 \"\")", "Первый параметр sysGetSaveName - не строка"},
      {"(SYSGETSAVENAME \"\" 1)", "Второй параметр sysGetSaveName - не строка"},
      {"(SYSGETCOLOR 1)", "У функции sysGetColor параметры недопустимы"},
      {"(SYSGETFONT 1)", "У функции sysGetFont параметры недопустимы"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.form), std::string("error: ") + c.message) << c.form;
  EXPECT_TRUE(host.choosers.empty());
}

// The Qt dialogs themselves: answered by a user who picks and accepts.
struct QtDialogHost : QtHost {
  // Text output plays no part in these tests and is dropped.
  void appendOutput(TextView) override {}
};

template <class Dialog, class Pick>
void answerNextDialog(Pick pick) {
  // The timer fires inside the dialog's own event loop, after this function has returned, so pick
  // is captured by copy. Things that pick itself refers to must outlive the chooser call.
  QTimer::singleShot(0, [pick] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    pick(*dialog);
    static_cast<QDialog*>(dialog)->accept();  // runs the dialog's own accept
  });
}

TEST(QtChoosers, ColourAndFontDialogsOpenOnTheLastChoice) {
  QtDialogHost host;
  answerNextDialog<QColorDialog>([](QColorDialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Цвет"));
    d.setCurrentColor(QColor(0, 255, 0));
  });
  EXPECT_EQ(host.chooseColor(u"Цвет", std::nullopt), std::optional<uint32_t>(0x00FF00));
  // Nothing is picked this time: the dialog must already stand on green although no start colour
  // was passed, and accepting it gives green again.
  answerNextDialog<QColorDialog>([](QColorDialog& d) { EXPECT_EQ(d.currentColor(), QColor(0, 255, 0)); });
  EXPECT_EQ(host.chooseColor(u"Цвет", std::nullopt), std::optional<uint32_t>(0x00FF00));

  answerNextDialog<QFontDialog>([](QFontDialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Выбор фонта..."));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    font.setBold(true);
    d.setCurrentFont(font);
  });
  std::optional<FontChoice> font = host.chooseFont(u"Выбор фонта...", std::nullopt);
  ASSERT_TRUE(font);
  EXPECT_EQ(toUtf8(font->name), "DejaVu Sans");
  EXPECT_EQ(font->size, 12);
  EXPECT_TRUE(font->bold);
  EXPECT_FALSE(font->italic);
  // The second font dialog must open on the bold DejaVu Sans chosen in the first.
  answerNextDialog<QFontDialog>([](QFontDialog& d) {
    EXPECT_EQ(d.currentFont().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(d.currentFont().bold());
  });
  host.chooseFont(u"Выбор фонта...", std::nullopt);
}

// Run modally and left alone (OK pressed on its button), the font dialog
// gives back the font it was given: family, size, weight and slant.
TEST(QtChoosers, FontDialogLeftAloneGivesTheStartBack) {
  QtDialogHost host;
  // The sizes 8.25 and 9.75 check that fractions survive the trip through the dialog. Both are
  // exact in binary, so comparing them with == below is sound.
  const FontChoice starts[] = {{u"DejaVu Sans", 12, false, false},  {u"DejaVu Sans", 10, true, false},
                               {u"DejaVu Sans", 11, false, true},   {u"DejaVu Sans Mono", 9, true, true},
                               {u"Courier New", 8.25, false, false}, {u"Tahoma", 9.75, true, false}};
  for (const FontChoice& start : starts) {
    bool pressed = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
      // The timer goes on ticking until the dialog has closed, so the flag keeps OK from being
      // pressed twice.
      if (pressed || !dialog) return;
      pressed = true;
      QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    poll.start();
    std::optional<FontChoice> chosen = host.chooseFont(u"Шрифт", start);
    std::string what = toUtf8(start.name) + " " + std::to_string(start.size);
    // Tells a dialog that never came up from one that came up and returned nothing.
    ASSERT_TRUE(pressed) << what;
    ASSERT_TRUE(chosen) << what;
    EXPECT_EQ(toUtf8(chosen->name), toUtf8(start.name)) << what;
    EXPECT_EQ(chosen->size, start.size) << what;
    EXPECT_EQ(chosen->bold, start.bold) << what;
    EXPECT_EQ(chosen->italic, start.italic) << what;
  }
}

// The file dialogs give the chosen file's full path; no owner: still shown.
TEST(QtChoosers, FileDialogsGiveTheFullPath) {
  QtDialogHost host;
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("выбор.lsp")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  answerNextDialog<QFileDialog>([&](QFileDialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Открыть"));
    // The filter's description and pattern reach Qt as one entry, with the pattern in brackets.
    EXPECT_EQ(d.nameFilters(), QStringList{QStringLiteral("Все файлы (*.*)")});
    d.selectFile(file.fileName());
  });
  Text chosen = host.chooseOpenFile(u"Все файлы|*.*", txt(dir.path()), u"Открыть");
  EXPECT_EQ(toUtf8(chosen), file.fileName().toStdString());
  answerNextDialog<QFileDialog>([&](QFileDialog& d) {
    EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
    // No file of this name exists yet, so accepting the dialog raises no question about
    // overwriting.
    d.selectFile(dir.filePath(QStringLiteral("new.lsp")));
  });
  chosen = host.chooseSaveFile(u"Файлы LISP|*.lsp", txt(dir.path()), u"Сохранить как...");
  EXPECT_EQ(toUtf8(chosen), dir.filePath(QStringLiteral("new.lsp")).toStdString());
}

// Extensions match in any letter case: an image saved as img.TVO is listed
// under "*.tvo".
TEST(QtChoosers, FileFiltersIgnoreLetterCase) {
  QtDialogHost host;
  QTemporaryDir dir;
  for (const char* name : {"img.TVO", "low.tvo", "prog.lsp"}) {
    QFile file(dir.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QStringList listed;
  QTimer poll;
  poll.setInterval(20);
  int ticks = 0;  // the folder is read in the background: up to 2 s
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    auto* view = dialog ? dialog->findChild<QAbstractItemView*>(QStringLiteral("listView")) : nullptr;
    // Goes back to waiting until two rows are there or 100 ticks of 20 ms have passed. After that
    // it takes whatever is listed, so a missing file shows up as a failed comparison and not as a
    // test that never ends.
    if (!view || (view->model()->rowCount(view->rootIndex()) < 2 && ++ticks < 100)) return;
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
      listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
    // The names have been collected, and rejecting ends the blocking call below; its result is not
    // used.
    dialog->reject();
  });
  poll.start();
  host.chooseOpenFile(u"Файлы образов(*.tvo)|*.tvo", txt(dir.path()), u"Выбор LISP-файла");
  // The order of the rows in the view is not part of the check.
  listed.sort();
  EXPECT_EQ(listed, (QStringList{QStringLiteral("img.TVO"), QStringLiteral("low.tvo")}));
}

TEST(QtChoosers, ACancelledDialogGivesNothing) {
  QtDialogHost host;
  // Closing a dialog rejects it, which must come back as an empty optional and not as a colour.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_EQ(host.chooseColor(u"Цвет", std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace ql
