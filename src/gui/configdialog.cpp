/*
 * Builds one grid of captioned fields for either of two programs, then carries settings from the
 * caller into the fields and from the fields into the configuration file. Widgets that only the
 * desktop has stay null on the server, so shared code tests the pointer or desktop() before using
 * them. The widgets' signals raise flgChange, and SaveConfig goes by it: unset, it just hides the
 * dialog; set, it checks the fields, lets takeLooks add its part and writes the file. A refused
 * save leaves the dialog open with what was typed. Call fill before showing the dialog, since the
 * constructor sets no values.
 */
#include "gui/configdialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <limits>

#include "gui/units.h"

namespace ql {

namespace {

// The layout installs itself on the frame given as its parent; callers then add their widgets
// through frame->layout().
QGroupBox* frameOf(const char16_t* caption, QWidget* owner) {
  auto* frame = new QGroupBox(qs(caption), owner);
  new QHBoxLayout(frame);
  return frame;
}

// With the error_code overload a path that cannot be examined counts as no file instead of
// throwing.
bool isFile(const Text& name) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(toUtf8(name), ignored);
}

}  // namespace

ConfigDialog::ConfigDialog(Program program, Machine& m, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      program_(program), m_(m) {
  setWindowTitle(desktop() ? QStringLiteral("Конфигурация") : QStringLiteral("Конфигурация Pellion"));
  auto* grid = new QGridLayout(this);
  // Counts the grid's places row by row, four to a row; an item too wide for the rest of its row
  // starts the next. On the server the library field comes at cell 11: column 3 plus span 4
  // exceeds 4, so cell becomes 12 and the field fills row 3. On the desktop txtOut has already
  // brought cell to 12.
  int cell = 0;
  auto place = [&](QWidget* w, int span = 1) {
    if (cell % 4 + span > 4) cell += 4 - cell % 4;
    grid->addWidget(w, cell / 4, cell % 4, 1, span);
    cell += span;
  };
  // textChanged also fires when the program sets a different text, so fill and the pickers mark
  // the dialog changed just as typing does.
  auto field = [&](const char16_t* caption, int span = 1) {
    QGroupBox* frame = frameOf(caption, this);
    auto* edit = new QLineEdit(frame);
    frame->layout()->addWidget(edit);
    connect(edit, &QLineEdit::textChanged, this, [this] { flgChange = true; });
    place(frame, span);
    return edit;
  };
  txtOst = field(u"Макс. размер стека объектов");
  txtAst = field(u"Макс. размер раб. стека");
  txtLex = field(u"Макс. число лексем S-выраж.");
  txtHash = field(u"Макс. к-во HASH-таблиц");
  if (desktop()) txtOut = field(u"Макс. размер буфера выв. Кб");
  txtNBLOB = field(u"Макс. к-во BLOB-ов");
  txtSTAT = field(u"Макс. разм. табл. статистики");
  txtNWin = field(u"Макс. к-во окон");
  txtNFStream = field(u"Макс. к-во файлов");
  txtNCOM = field(u"Макс. к-во COM-объектов");
  txtInt = field(u"Принуд. прерывание (мсек.)");
  txtDlg = field(u"Макс. к-во диалогов/контр.");

  auto picker = [&](QLineEdit* edit, const char16_t* tip, TextView filter) {
    auto* button = new QPushButton(QStringLiteral("..."), edit->parentWidget());
    button->setToolTip(qs(tip));
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    edit->parentWidget()->layout()->addWidget(button);
    // The click comes after this call has returned, so the lambda keeps its own copy of the
    // filter, not a view of the caller's characters.
    Text f(filter);
    connect(button, &QPushButton::clicked, this, [this, edit, f] { pickFile(edit, f); });
    return button;
  };
  txtLib = field(u"Имя автозагружаемой библиотеки", 4);
  Command3 = picker(txtLib, u"Выбрать имя lsp-файла", u"Файлы *.lsp|*.lsp");

  auto changes = [this](QAbstractButton* b) {
    connect(b, &QAbstractButton::toggled, this, [this] { flgChange = true; });
  };
  // Radio buttons with the same parent exclude one another, so the frame alone makes these three a
  // group.
  QGroupBox* nest = frameOf(u"Вложенность в дампе:", this);
  optDot = new QRadioButton(QStringLiteral("Точки"), nest);
  optNum = new QRadioButton(QStringLiteral("Число"), nest);
  optNil = new QRadioButton(QStringLiteral("Выкл."), nest);
  for (QRadioButton* o : {optDot, optNum, optNil}) {
    nest->layout()->addWidget(o);
    changes(o);
  }
  place(nest, 2);
  auto check = [&](const char16_t* frameCaption, const char16_t* caption) {
    QGroupBox* frame = frameOf(frameCaption, this);
    auto* box = new QCheckBox(qs(caption), frame);
    frame->layout()->addWidget(box);
    changes(box);
    place(frame);
    return box;
  };
  if (desktop()) {
    chkLog = check(u"Управление журналом ввода:", u"    Включать при запуске");
    chkSavePos = check(u"Размеры и положение окна:", u"Сохранять автоматически");
  }

  QGroupBox* gc = frameOf(u"Управление сборкой мусора", this);
  // The long word breaks with a hyphen only where the label wraps it.
  auto* gcLabel = new QLabel(desktop() ? QStringLiteral("Граничный процент роста заня\u00ADтости областей памяти, для включения GC")
                                       : QStringLiteral("Граничный процент роста занятости областей памяти до вызова GC"),
                             gc);
  gcLabel->setWordWrap(true);
  txtGC = new QLineEdit(gc);
  txtGC->setMaximumWidth(txtGC->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
  connect(txtGC, &QLineEdit::textChanged, this, [this] { flgChange = true; });
  chkGC = new QCheckBox(QStringLiteral("Ручной режим"), gc);
  changes(chkGC);
  // Manual mode only disables the field: readFields still reads it, and a number beyond 32 bits
  // there still refuses the save.
  connect(chkGC, &QCheckBox::toggled, this, [this](bool manual) { txtGC->setEnabled(!manual); });
  for (QWidget* w : {static_cast<QWidget*>(gcLabel), static_cast<QWidget*>(txtGC),
                     static_cast<QWidget*>(chkGC)})
    gc->layout()->addWidget(w);
  place(gc, 4);

  if (desktop()) {
    txtCMDLINE = field(u"Командная строка:", 4);
    txtExtEditor = field(u"Внешний редактор:", 4);
    // Linux programs carry no ".exe": every file may be the editor.
    Command4 = picker(txtExtEditor, u"Задать путь к внешему редактору", u"Все файлы|*");
  }

  // Red field text on the desktop, blue on the server.
  for (QLineEdit* e : findChildren<QLineEdit*>()) {
    // findChildren sees only the fields that exist by now, so this loop has to follow the creation
    // of the last one.
    QPalette p = e->palette();
    p.setColor(QPalette::Text, desktop() ? Qt::red : Qt::blue);
    e->setPalette(p);
  }

  auto* buttons = new QHBoxLayout;
  Command1 = new QPushButton(QStringLiteral("Принять"), this);
  Command2 = new QPushButton(QStringLiteral("Закрыть"), this);
  // Buttons in a QDialog are auto-default unless told otherwise; switched off, Enter in a field
  // triggers neither saving nor closing.
  Command1->setAutoDefault(false);
  Command2->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(Command1);
  buttons->addWidget(Command2);
  grid->addLayout(buttons, cell / 4 + 1, 0, 1, 4);
  connect(Command1, &QPushButton::clicked, this, [this] { SaveConfig(); });
  connect(Command2, &QPushButton::clicked, this, [this] {
    flgOk = false;
    hide();
  });
  grid->setSizeConstraint(QLayout::SetFixedSize);
}

void ConfigDialog::fill(const Settings& s) {
  auto number = [](QLineEdit* e, int32_t v) {
    // The server has no txtOut, so its pointer is null here.
    if (e) e->setText(QString::number(v));
  };
  number(txtAst, s.szAst);
  number(txtOst, s.szOst);
  number(txtLex, s.szLex);
  number(txtHash, s.szHash);
  number(txtOut, s.szOut);
  number(txtNWin, s.nWin);
  number(txtNFStream, s.nFil);
  number(txtNBLOB, s.nBlo);
  number(txtNCOM, s.nCom);
  number(txtSTAT, s.nSta);
  number(txtDlg, s.nDlg);
  number(txtInt, s.tInt);
  number(txtGC, s.tgc);
  if (chkSavePos) chkSavePos->setChecked(s.szSav);
  // A change of state fires toggled, which also enables or disables txtGC to match.
  chkGC->setChecked(s.mgc != 0);
  if (chkLog) chkLog->setChecked(s.log);
  txtLib->setText(qs(s.lib));
  if (txtExtEditor) txtExtEditor->setText(qs(s.extEditor));
  if (txtCMDLINE) txtCMDLINE->setText(qs(s.cmdLine));
  (s.nest == 1 ? optNum : s.nest == 2 ? optDot : optNil)->setChecked(true);
  // Set by hand because setting a value equal to the present one fires no signal; on the desktop a
  // save right after fill therefore still writes the file.
  flgChange = true;
}

// The server's dialog counts only what changes while it shows.
void ConfigDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Discounts the flag that fill raised before the dialog was shown; a fill made while it shows
  // leaves the flag set.
  if (!desktop()) flgChange = false;
}

void ConfigDialog::pickFile(QLineEdit* field, TextView filter) {
  Text name = m_.host->chooseOpenFile(filter, fromUtf8(folder.string()), u"");
  // An empty name means nothing was chosen, and the field keeps its text.
  if (!name.empty()) field->setText(qs(name));
}

// The fields as the file's settings: false when a number does not fit in
// 32 bits or leaves its bounds.
bool ConfigDialog::readFields(Settings& s) {
  bool fits = true;
  auto number = [&fits](QLineEdit* e, int32_t& target) {
    if (!e) return;
    double v = iniNumber(txt(e->text()));
    // The range is tested on the double, since converting one outside int32_t is undefined.
    // 3000000000 clears fits and leaves the target alone; 0.9 is cut to 0 and then fails a lower
    // bound of 1.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) fits = false;
    else target = int32_t(v);
  };
  number(txtLex, s.szLex);
  number(txtOst, s.szOst);
  number(txtAst, s.szAst);
  number(txtHash, s.szHash);
  number(txtOut, s.szOut);
  number(txtGC, s.tgc);
  number(txtNWin, s.nWin);
  number(txtNFStream, s.nFil);
  number(txtNBLOB, s.nBlo);
  number(txtSTAT, s.nSta);
  number(txtInt, s.tInt);
  number(txtNCOM, s.nCom);
  number(txtDlg, s.nDlg);
  auto within = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
  // The bounds apply to the whole numbers left after the cut. Those written with < exclude the
  // limit itself: 99 files pass, 100 do not. szOut is checked on the desktop alone, where it has a
  // field.
  return fits && within(s.szLex, 1, desktop() ? 50000 : 10000) && within(s.szOst, 1, 100000) &&
         within(s.szAst, 1, 100000) && within(s.szHash, 1, 100000) &&
         (!desktop() || within(s.szOut, 1, 50)) && s.nFil < 100 && s.nBlo < 1000 &&
         s.nDlg < 100 && s.nSta < 10000;
}

void ConfigDialog::SaveConfig() {
  // Cleared first, so that each early return below reports no written file.
  flgOk = false;
  if (!flgChange) {
    hide();
    return;
  }
  Settings s;
  s.mgc = chkGC->isChecked();
  // Stored before the checks, so the running settings keep this switch, and on the desktop the two
  // texts below, even when the save is then refused.
  m_.settings.mgc = s.mgc;
  if (desktop()) {
    m_.settings.extEditor = s.extEditor = txt(txtExtEditor->text());
    m_.settings.cmdLine = s.cmdLine = txt(txtCMDLINE->text());
  }
  Text typed = txt(txtLib->text());
  // The check uses the resolved path, not the typed name; an empty result means no library and
  // skips it. The editor's path is tested exactly as typed.
  Text lib = libraryPath(typed);
  if (!lib.empty() && !isFile(lib)) return m_.host->message(u"Файл " + lib + u" не существут!");
  if (desktop() && !s.extEditor.empty() && !isFile(s.extEditor))
    return m_.host->message(u"Файл " + s.extEditor + u" не существут!");
  if (!readFields(s)) return m_.host->message(u"Ошибка в параметрах!");
  // The desktop's file keeps the name as typed, the server's the resolved path.
  s.lib = desktop() ? typed : lib;
  s.szSav = chkSavePos && chkSavePos->isChecked();
  s.log = chkLog && chkLog->isChecked();
  // The same codes as in fill: 2 for dots, 1 for a number, 0 for off, which also stands when no
  // button is checked.
  s.nest = optDot->isChecked() ? 2 : optNum->isChecked() ? 1 : 0;
  // Has to run before the write, because it changes the settings being written.
  if (takeLooks) takeLooks(s);
  if (!writeConfigFile(file, configFileText(s, program_)))
    return m_.host->message(u"Не удалось записать файл " + fromUtf8(file.string()));
  hide();
  // Lets the hiding reach the screen before the restart message is shown.
  QCoreApplication::processEvents();
  if (desktop()) m_.host->message(u"Чтобы изменения вступили в силу, перезапустите программу.");
  else flgOk = true;
}

}  // namespace ql
