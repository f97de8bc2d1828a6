/*
 * Opens files and addresses through the desktop, words the failures, and works on widgets: posting
 * keys, keeping a window on top, refusing Close. ShellOpen's code can be passed to ShellErrMsg,
 * which takes its text from shellErrorText and stays silent above 32. Posted keys arrive only when
 * events are next processed, after SendKeysWsh has queued them.
 */
#include "gui/shell.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QUrl>
#include <QWidget>

#include "gui/units.h"

namespace ql {

namespace {

constexpr int32_t Opened = 42;

class CloseRefusal : public QObject {
 public:
  using QObject::QObject;
  // Returning true keeps the event from the window itself. A call of close() sends the same event
  // and is refused too, while hide() sends none and still works.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::Close) return false;
    e->ignore();
    return true;
  }
};

// "http:", "mailto:" and the like; a one-letter scheme would be a drive.
bool isAddress(const QString& target) {
  QUrl url(target);
  return url.isValid() && url.scheme().size() > 1;
}

struct KeyName {
  const char16_t* name;
  Qt::Key key;
};
constexpr KeyName KeyNames[] = {
    {u"END", Qt::Key_End},     {u"HOME", Qt::Key_Home},   {u"PGUP", Qt::Key_PageUp},
    {u"PGDN", Qt::Key_PageDown}, {u"UP", Qt::Key_Up},     {u"DOWN", Qt::Key_Down},
    {u"LEFT", Qt::Key_Left},   {u"RIGHT", Qt::Key_Right}, {u"ENTER", Qt::Key_Return},
    {u"TAB", Qt::Key_Tab},     {u"ESC", Qt::Key_Escape},  {u"BS", Qt::Key_Backspace},
    {u"DEL", Qt::Key_Delete},
};

void postKey(QWidget* target, int key, Qt::KeyboardModifiers mods, const QString& text) {
  // postEvent takes ownership of the event, so it has to be on the heap.
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, mods, text));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, mods, text));
}

}  // namespace

int32_t ShellOpen(TextView target) {
  QString name = qs(target);
  if (isAddress(name)) return QDesktopServices::openUrl(QUrl(name)) ? Opened : 31;
  QFileInfo file(name);
  // For a missing docs/a.txt the code is 2 if docs exists and 3 if it does not.
  if (!file.exists()) return file.dir().exists() ? 2 : 3;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath())) ? Opened : 31;
}

Text shellErrorText(int32_t code) {
  switch (code) {
    case 2: return u"Файл не найден!";
    case 3: return u"Путь не найден!";
    case 5: return u"Доступ запрещен!";
    case 8: return u"Не хватает памяти!";
    case 11: return u"Неверный формат EXE-файла или испорчен образ EXE-файла в памяти!";
    case 26: return u"Произошло нарушение защиты для разд. ресурса!";
    case 27: return u"Неполная или неверная ассоциация для файла!";
    case 28: return u"Истек тайм-аут у сервера DDE!";
    case 29: return u"Неудачное завершение DDE-транзакции!";
    case 30: return u"Сервер DDE занят!";
    case 31: return u"Для расширения не найдено ассоциации!";
    case 32: return u"DLL не найдена!";
    default: return code > 32 ? Text() : Text(u"Неизвестная ошибка!");
  }
}

void ShellErrMsg(Host& host, int32_t code) {
  if (code <= 32) host.message(shellErrorText(code));
}

// In ^{END}a the ^ is held for End alone: each key posted clears mods, so a follows plain. Marks
// add up, as in ^%a. A brace without its end or an unknown name returns false at once, but the
// keys before it are already posted.
bool SendKeysWsh(QWidget* target, TextView keys) {
  Qt::KeyboardModifiers mods;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    char16_t c = keys[i];
    if (c == u'^') { mods |= Qt::ControlModifier; continue; }
    if (c == u'+') { mods |= Qt::ShiftModifier; continue; }
    if (c == u'%') { mods |= Qt::AltModifier; continue; }
    if (c == u'{') {
      std::size_t close = keys.find(u'}', i + 1);
      if (close == TextView::npos) return false;
      TextView name = keys.substr(i + 1, close - i - 1);
      const KeyName* k = std::find_if(std::begin(KeyNames), std::end(KeyNames),
                                      [&](const KeyName& n) { return name == n.name; });
      if (k == std::end(KeyNames)) return false;
      postKey(target, k->key, mods, k->key == Qt::Key_Return ? QStringLiteral("\r") : QString());
      i = close;
    } else {
      QChar ch(c);
      // Qt numbers the Latin letter keys by their capitals: a is sent as key 65 with the text a.
      postKey(target, ch.toUpper().unicode(), mods, mods ? QString() : QString(ch));
    }
    mods = {};
  }
  return true;
}

int32_t SetTopMost(QWidget* window, int16_t flag) {
  if (!window) return 0;
  bool wasVisible = window->isVisible();
  QRect place = window->geometry();
  // Changing a flag hides a visible window, so its place is saved first and it is shown again
  // afterwards.
  window->setWindowFlag(Qt::WindowStaysOnTopHint, flag == -1);
  if (wasVisible) {
    window->setGeometry(place);
    window->show();
  }
  return 1;
}

void refuseUserClose(QWidget* window) { window->installEventFilter(new CloseRefusal(window)); }

}  // namespace ql
