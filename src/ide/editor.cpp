/*
 * Runs the program editor: a text box with a menu, a toolbar and a status bar, working on one file
 * at a time. Menu items and toolbar buttons call the same member functions, and UpdateSaveCommands
 * decides which save commands are available from three things: whether there is text, whether
 * EditFile names a file, and whether flgDirty is set. Keys set flgDirty, and the text box's change
 * signal then refreshes the commands. Close hides the window and brings the main one back, so the
 * text outlives it.
 */
#include "ide/editor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <filesystem>

#include "gui/brackets.h"
#include "gui/glyphs.h"
#include "gui/keyboard.h"
#include "gui/units.h"
#include "ide/textbox.h"
#include "platform/paths.h"
#include "platform/textfile.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

// These two heights are pixels already, unlike the gaps in layoutControls, which pass through
// toPixels.
constexpr int ToolbarHeight = 30;
constexpr int StatusHeight = 25;
// Panels 1 to 3 name keys, 5 shows line and column, and 6 the file's path; the last width is only
// a start, since layoutControls recomputes it.
const std::array<int, 6> DesignPanels{45, 45, 45, 60, 90, 300};

struct ButtonDesign {
  const char16_t* tip;  // nullptr: a separator
  QStyle::StandardPixmap pixmap;
  const char16_t* glyph;
  void (EditorWindow::*run)();
};
constexpr auto NoPixmap = QStyle::SP_CustomBase;

// The place counted from 1 is the button's number, with separators counted: 4 and 5 save, 7, 8 and
// 9 cut, copy and paste. Those numbers are written out in the methods below, so moving an entry
// means changing them too.
const ButtonDesign Buttons[EditorWindow::ButtonCount] = {
    {u"Открыть", QStyle::SP_DialogOpenButton, nullptr, &EditorWindow::Open},
    {u"Новый", QStyle::SP_FileIcon, nullptr, &EditorWindow::New},
    {nullptr, NoPixmap, nullptr, nullptr},
    {u"Сохранить", QStyle::SP_DialogSaveButton, nullptr, &EditorWindow::Save},
    {u"Сохранить как...", NoPixmap, u"…", &EditorWindow::SaveFileAs},
    {nullptr, NoPixmap, nullptr, nullptr},
    {u"Вырезать", NoPixmap, u"✂", &EditorWindow::Cut},
    {u"Скопировать в буфер обмена", NoPixmap, u"❏", &EditorWindow::Copy},
    {u"Вставить из буфера обмена", NoPixmap, u"↧", &EditorWindow::Paste},
    {u"Вставить шаблон", NoPixmap, u"{}", &EditorWindow::Template},
    {u"Закрыть", QStyle::SP_DialogCloseButton, nullptr, &EditorWindow::Close},
};

fs::path pathOf(const Text& name) { return fs::path(toUtf8(name)); }

// "/a/b.lsp" gives "/a", while a bare "b.lsp" gives an empty text, which makes the next dialog
// start from the home folder again.
Text folderOf(const Text& path) { return fromUtf8(pathOf(path).parent_path().string()); }

QString plainText(Text text) {
  QString s = qs(text);
  // The pair is replaced before the single return: the other way round, "a\r\nb" would become two
  // line breaks instead of one.
  return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

bool clipboardHasText() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  // The clipboard may have no data object at all, so the pointer is tested first.
  return data && data->hasText();
}

}  // namespace

EditorWindow::EditorWindow(Machine& m, QWidget* mainWindow, TemplateCommand showTemplates)
    : m_(m), mainWindow_(mainWindow), showTemplates_(std::move(showTemplates)) {
  setWindowTitle(QStringLiteral("Quillane - редактор"));
  // No close button: the editor closes through its own command.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
  frame = new QWidget(this);
  setCentralWidget(frame);
  // The controls are placed by hand inside the frame, so its resize events are watched to lay them
  // out anew.
  frame->installEventFilter(this);
  Toolbar1 = new QToolBar(frame);
  Toolbar1->setIconSize(QSize(20, 20));
  Toolbar1->setMovable(false);
  rtfMain = new TextBox(frame);
  // Without tracking, moves arrive only while a button is held, and a click would find an outdated
  // position in mouseX and mouseY.
  rtfMain->viewport()->setMouseTracking(true);
  rtfMain->onKey = [this](QKeyEvent* e) { return keyDown(e); };
  rtfMain->onKeyUp = [this](QKeyEvent* e) { keyUp(e); };
  rtfMain->onMouseMove = [this](QPoint at) {
    mouseX = toTwips(at.x());
    mouseY = toTwips(at.y());
  };
  rtfMain->onClick = [this] { markBracketPair(rtfMain, mouseX, mouseY, iForeColor); };
  rtfMain->onFocus = [this] { setTypingColour(rtfMain, iForeColor); };
  connect(rtfMain, &QPlainTextEdit::textChanged, this, [this] { UpdateSaveCommands(); });
  // Both signals are needed: moving the caret with nothing selected does not change the selection,
  // yet the typing colour has to be renewed.
  connect(rtfMain, &QPlainTextEdit::selectionChanged, this, [this] { SelChange(); });
  connect(rtfMain, &QPlainTextEdit::cursorPositionChanged, this, [this] { SelChange(); });
  StatusBar1 = new StatusPanels(DesignPanels, {}, frame);
  for (int n = 1; n <= 3; ++n) StatusBar1->setText(n, QStringList{"INS", "CAPS", "NUM"}[n - 1]);
  ShowKeys();
  createMenus();
  createToolbar();
  resize(toPixels(9600), toPixels(7200));
  // Comes after resize, as centring uses the window's size.
  move(QApplication::primaryScreen()->availableGeometry().center() - rect().center());
  // Has to follow createMenus and createToolbar: setting the text fires the signals connected
  // above, and their handlers use the buttons and menu items without testing them for null.
  resetText(BoxStyle());
}

void EditorWindow::createMenus() {
  // A null menu puts the command straight on the menu bar, where a single click runs it; only the
  // two save commands sit in a submenu.
  auto add = [this](QMenu* menu, const char16_t* caption, void (EditorWindow::*run)()) {
    QAction* a = menu ? menu->addAction(qs(caption)) : menuBar()->addAction(qs(caption));
    connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
    return a;
  };
  mnuOpen = add(nullptr, u"Открыть", &EditorWindow::Open);
  mnuNew = add(nullptr, u"Новый", &EditorWindow::New);
  QMenu* mnuSav = menuBar()->addMenu(QStringLiteral("Сохранить"));
  mnuSave = add(mnuSav, u"Сохранить", &EditorWindow::Save);
  mnuSaveAs = add(mnuSav, u"Сохранить как", &EditorWindow::SaveFileAs);
  mnuCut = add(nullptr, u"Вырезать", &EditorWindow::Cut);
  mnuCopy = add(nullptr, u"Скопировать", &EditorWindow::Copy);
  mnuPaste = add(nullptr, u"Вставить", &EditorWindow::Paste);
  mnuPatt = add(nullptr, u"Шаблон", &EditorWindow::Template);
  mnuClose = add(nullptr, u"Закрыть", &EditorWindow::Close);
  for (QAction* a : {mnuSave, mnuCut, mnuCopy, mnuPaste}) a->setEnabled(false);
}

void EditorWindow::createToolbar() {
  for (int n = 1; n <= ButtonCount; ++n) {
    const ButtonDesign& d = Buttons[n - 1];
    QAction* a = addToolButton(Toolbar1, d.tip, d.pixmap, d.glyph);
    // Separators yield no action, so buttons_[3] and buttons_[6] stay null and must not be used.
    if (!a) continue;
    connect(a, &QAction::triggered, this, [this, run = d.run] { (this->*run)(); });
    buttons_[n] = a;
  }
  for (int n : {7, 8, 9}) buttons_[n]->setEnabled(false);
}

// Takes over the colours and font of the given style and replaces the text with a single space,
// without asking and without touching EditFile.
void EditorWindow::resetText(const BoxStyle& input) {
  // Set before the text changes, because the handlers that setPlainText sets off already read this
  // colour.
  iForeColor = input.foreColor;
  QPalette p = rtfMain->palette();
  p.setColor(QPalette::Base, qtColor(input.backColor));
  p.setColor(QPalette::Text, qtColor(input.foreColor));
  rtfMain->setPalette(p);
  rtfMain->setFont(boxFont(input));
  // The space gives the colour format below a character to rest on. It also counts as text for
  // holdsText, so "save as" is available from the start.
  rtfMain->setPlainText(QStringLiteral(" "));
  QTextCursor blank(rtfMain->document());
  blank.select(QTextCursor::Document);
  QTextCharFormat colour;
  colour.setForeground(qtColor(iForeColor));
  blank.mergeCharFormat(colour);
  setTypingColour(rtfMain, iForeColor);
}

// ---- layout and events ----

bool EditorWindow::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Activate();
  return QMainWindow::event(e);
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == frame && e->type() == QEvent::Resize) layoutControls();
  return QMainWindow::eventFilter(watched, e);
}

// The editor closes through its own command only.
void EditorWindow::closeEvent(QCloseEvent* e) { e->ignore(); }

void EditorWindow::layoutControls() {
  // A minimized window has no useful size to lay out.
  if (isMinimized()) return;
  int width = frame->width();
  Toolbar1->setGeometry(0, 0, width, ToolbarHeight);
  int top = ToolbarHeight + toPixels(20);
  // What the toolbar, the status bar and the gaps leave goes to the text; in a very low window
  // that would be negative, hence the floor of 0.
  int height = std::max(0, frame->height() - ToolbarHeight - StatusHeight - toPixels(40));
  rtfMain->setGeometry(0, top, width, height);
  StatusBar1->setGeometry(0, top + height + toPixels(10), width, StatusHeight);
  int fixed = 0;
  for (int n = 1; n <= 5; ++n) fixed += StatusBar1->panelWidth(n);
  // The path panel takes the width left by the first five, less a small margin, and shrinks to 0
  // rather than below.
  StatusBar1->setPanelWidth(6, std::max(0, width - fixed - toPixels(200)));
  StatusBar1->update();
}

void EditorWindow::Activate() {
  // Another program may have filled or emptied the clipboard while this window was inactive.
  bool paste = !QApplication::clipboard()->text().isEmpty();
  buttons_[9]->setEnabled(paste);
  // Must run before flgDirty is cleared: it lights the toolbar's Save for a named file only while
  // the flag is still set.
  UpdateSaveCommands();
  flgDirty = false;
  ShowKeys();
}

void EditorWindow::SelChange() {
  bool selected = rtfMain->textCursor().hasSelection();
  // Moving the caret makes Qt take the format of the text beside it, so the input colour is set
  // again for what is typed next.
  if (!selected) setTypingColour(rtfMain, iForeColor);
  for (QAction* a : {buttons_[7], buttons_[8], mnuCut, mnuCopy}) a->setEnabled(selected);
  bool paste = clipboardHasText();
  buttons_[9]->setEnabled(paste);
  mnuPaste->setEnabled(paste);
}

bool EditorWindow::keyDown(QKeyEvent* e) {
  if (e->key() == Qt::Key_Insert && e->modifiers() == Qt::ShiftModifier) {
    // Inserted as plain text, so no foreign formatting comes along. This returns before flgDirty
    // is set; keyUp sets it for this key.
    rtfMain->insertPlainText(QApplication::clipboard()->text());
    return true;
  }
  if (e->key() == Qt::Key_Insert && e->modifiers() == Qt::NoModifier) {
    rtfMain->setOverwriteMode(!rtfMain->overwriteMode());
    return true;
  }
  // Runs before the box changes its text, so when textChanged calls UpdateSaveCommands the flag is
  // already up and Save lights at the first character. Arrow keys type no text and leave it alone.
  if (!e->text().isEmpty()) flgDirty = true;
  return false;
}

void EditorWindow::keyUp(QKeyEvent* e) {
  int key = e->key();
  Qt::KeyboardModifiers mods = e->modifiers();
  bool ctrl = mods == Qt::ControlModifier;
  if ((ctrl && (key == Qt::Key_X || key == Qt::Key_C)) || key == Qt::Key_Delete ||
      key == Qt::Key_Backspace || (key == Qt::Key_Insert && mods == Qt::ShiftModifier))
    flgDirty = true;
  // Done on release, when the box has already handled the key and the caret stands at its new
  // place.
  ShowLineCol();
  ShowKeys();
}

// ---- the commands ----

bool EditorWindow::holdsText() const { return !rtfMain->document()->isEmpty(); }

// Empty text turns all four commands off, and text without a file leaves only "save as". With a
// named file the menu's Save is on at once, but the toolbar's lights up only once flgDirty is set,
// and for such text it is not turned off here: Save does that.
void EditorWindow::UpdateSaveCommands() {
  QAction *save = buttons_[4], *saveAs = buttons_[5];
  if (!holdsText()) {
    for (QAction* a : {save, saveAs, mnuSave, mnuSaveAs}) a->setEnabled(false);
    return;
  }
  if (!EditFile.empty()) {
    if (flgDirty) save->setEnabled(true);
    mnuSave->setEnabled(true);
  } else {
    save->setEnabled(false);
    mnuSave->setEnabled(false);
  }
  saveAs->setEnabled(true);
  mnuSaveAs->setEnabled(true);
}

void EditorWindow::ShowLineCol() {
  // Qt counts both from 0, so the start of the text shows as "1 : 1".
  QTextCursor caret = rtfMain->textCursor();
  StatusBar1->setText(5, QString::number(caret.blockNumber() + 1) + QStringLiteral(" : ") +
                             QString::number(caret.positionInBlock() + 1));
}

// The key panels always name their key; the name is greyed while it is off.
void EditorWindow::ShowKeys() {
  LockKeys keys = lockKeyState();
  StatusBar1->setGreyed(1, !rtfMain->overwriteMode());
  StatusBar1->setGreyed(2, !keys.caps);
  StatusBar1->setGreyed(3, !keys.num);
}

// The name and its panel change together here, so that the panel shows where Save will write; an
// empty path means a text not yet named.
void EditorWindow::setFile(const Text& path) {
  EditFile = path;
  StatusBar1->setText(6, qs(path));
}

// Unsaved changes are not asked about: the text is simply replaced.
void EditorWindow::Open() {
  if (OpenDir.empty()) OpenDir = fromUtf8(homeFolder().string());
  Text name = m_.host->chooseOpenFile(
      u"Файлы лиспа (*.lsp)|*.lsp|Файлы лиспа (*.li)|*.li|Файлы лиспа (*.l)|*.l", OpenDir,
      u"Открываем файл");
  if (name.empty()) return;
  Text text;
  // Read into a local first: a file that cannot be read leaves the present text and name as they
  // were.
  if (!readTextFile(pathOf(name), text)) {
    m_.host->message(u"Не удалось открыть файл " + name);
    return;
  }
  rtfMain->setPlainText(plainText(std::move(text)));
  setFile(name);
  OpenDir = folderOf(name);
}

void EditorWindow::New() {
  // The lit toolbar button stands for unsaved changes here, because flgDirty is lowered whenever
  // the window is activated.
  if (buttons_[4]->isEnabled() && m_.host->askYesNo(u"Сохранить перед очисткой? (Да/Нет)")) Save();
  setFile(Text());
  rtfMain->clear();
}

// Tells the user of a failure itself and returns false; the callers then leave before changing the
// file name or flgDirty.
bool EditorWindow::writeFile(const Text& path) {
  if (replaceTextFile(pathOf(path), txt(rtfMain->toPlainText()))) return true;
  m_.host->message(u"Не удалось записать файл " + path);
  return false;
}

void EditorWindow::Save() {
  if (!EditFile.empty()) {
    // After a failed write the Save commands stay on, so the user can try again.
    if (!writeFile(EditFile)) return;
    flgDirty = false;
  } else {
    SaveFileAs();
  }
  // Stands after SaveFileAs because that ends in UpdateSaveCommands, which turns the menu's Save
  // back on.
  buttons_[4]->setEnabled(false);
  mnuSave->setEnabled(false);
}

void EditorWindow::SaveFileAs() {
  if (SaveDir.empty()) SaveDir = fromUtf8(homeFolder().string());
  Text name = m_.host->chooseSaveFile(u"Файлы lsp (*.lsp)|*.lsp", SaveDir, u"Сохраняем файл");
  if (name.empty()) return;
  // "prog" becomes "prog.lsp" and "a.txt" becomes "a.txt.lsp", while "A.LSP" stays. The length is
  // tested first, as size() - 4 would wrap round for a shorter name.
  if (name.size() < 4 || toLower(TextView(name).substr(name.size() - 4)) != u".lsp") name += u".lsp";
  std::error_code ignored;
  // Asked after the ending is added, since the file to be overwritten may differ from the name
  // chosen. The error_code form does not throw; an error counts as no such file.
  if (fs::exists(pathOf(name), ignored) &&
      !m_.host->askYesNo(u"Файл " + name + u" существует. Перезаписать (Да/Нет)?"))
    return;
  if (!writeFile(name)) return;
  setFile(name);
  SaveDir = folderOf(name);
  flgDirty = false;
  UpdateSaveCommands();
}

void EditorWindow::Cut() {
  // selectedText marks line breaks with U+2029, which other programs may not take as a new line,
  // so they become '\n'. The copy is made before the text is removed.
  QApplication::clipboard()->setText(rtfMain->textCursor().selectedText().replace(
      QChar::ParagraphSeparator, u'\n'));
  rtfMain->textCursor().removeSelectedText();
  setTypingColour(rtfMain, iForeColor);
  mnuPaste->setEnabled(true);
  buttons_[9]->setEnabled(true);
}

void EditorWindow::Copy() {
  QApplication::clipboard()->setText(rtfMain->textCursor().selectedText().replace(
      QChar::ParagraphSeparator, u'\n'));
  // SelChange looks at the clipboard only when the caret or selection moves, and copying moves
  // neither.
  mnuPaste->setEnabled(true);
  buttons_[9]->setEnabled(true);
}

void EditorWindow::Paste() {
  rtfMain->insertPlainText(QApplication::clipboard()->text());
  // The position panel otherwise follows key releases, and a paste from the menu or toolbar has
  // none.
  ShowLineCol();
}

// Coming back from the modal picker activates the editor again, which
// clears flgDirty; that is done here too where no window manager says so.
void EditorWindow::Template() {
  showTemplates_(rtfMain, this);
  Activate();
}

void EditorWindow::Close() {
  if (holdsText() && flgDirty) {
    // Yes and Cancel both return with the editor still open; No leaves the switch and goes on to
    // hide it.
    switch (m_.host->askYesNoCancel(u"Сохранить перед завершением?")) {
      case Host::Answer::Yes: Save(); return;
      case Host::Answer::Cancel: return;
      case Host::Answer::No: break;
    }
  }
  // Hidden rather than closed, since closeEvent refuses every close; the text and file name are
  // there when the window is shown again.
  hide();
  mainWindow_->show();
}

}  // namespace ql
