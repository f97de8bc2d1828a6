/*
 * Puts a display test in front of the boxes and dialogs of QtHost. With a display each call goes
 * on to QtHost; without one a message goes to standard error and a question gets an empty, false
 * or cancelled answer, so a client never waits for a window that nobody can see. The file, colour
 * and font dialogs also pass through watched(), which keeps a timer running around the blocking
 * call so that the dialog can be brought forward.
 */
#include "server/serverhost.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

namespace ql {

namespace {

// Titles are compared whole, so a dialog opened under another title is never raised. RDS passes
// the second one to chooseOpenFile, and the two texts must stay equal.
constexpr auto dialogTitles = std::to_array<std::u16string_view>(
    {u"Открыть", u"Выбор LISP-файла", u"Сохранить как...", u"Шрифт", u"Цвет"});

// Sorted, for a binary search; every name is upper case.
constexpr auto omitted = std::to_array<std::u16string_view>(
    {u"ASSERT", u"CLS", u"DEBUG", u"GRWSHOWALL", u"LOG*", u"REFRESH", u"UNLOG*", u"WRITEIMAGE"});

const Binding serverBindings[] = {
    {u"READ", lspReadServer},
    {u"RDS", lspRdsServer},
    {u"ECHO", nullptr},  // registered, without a handler
    {u"LOADLIBRARY", nullptr},
};

// Qt knows its platform only once the application object exists, so the host must be made after
// it.
bool displayless() { return QGuiApplication::platformName() == QStringLiteral("offscreen"); }

}  // namespace

DialogWatcher::DialogWatcher() {
  timer_.setInterval(300);
  connect(&timer_, &QTimer::timeout, this, [this] { pass(); });
}

bool DialogWatcher::pass() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    const std::u16string title = w->windowTitle().toStdU16String();
    if (std::find(dialogTitles.begin(), dialogTitles.end(), title) == dialogTitles.end()) continue;
    // Changing a shown window's flags would hide it, and hiding a modal
    // dialog ends it as cancelled: it is only brought to the front.
    w->raise();
    w->activateWindow();
    stop();
    return true;
  }
  return false;
}

ServerHost::ServerHost(Machine& m) : m_(m), display_(!displayless()) {
  for (std::span<const Binding> table : QtHost::extraBindings()) tables_.push_back(table);
  // The list holds views, not copies; this table is static and outlives the host.
  tables_.push_back(serverBindings);
}

void ServerHost::message(TextView text) {
  if (display_) return QtHost::message(text);
  const std::string line = "[Quillane] " + toUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

Text ServerHost::inputBox(TextView prompt) { return display_ ? QtHost::inputBox(prompt) : Text(); }

bool ServerHost::askYesNo(TextView question) { return display_ && QtHost::askYesNo(question); }

Host::Answer ServerHost::askYesNoCancel(TextView question) {
  return display_ ? QtHost::askYesNoCancel(question) : Answer::Cancel;
}

// A dialog is shown with the watcher running; without a display it is
// answered as cancelled at once.
template <class Show>
auto ServerHost::watched(Show show) {
  using Result = decltype(show());
  // An empty Result reads as a cancelled dialog: an empty text for a file, no value for a colour
  // or font.
  if (!display_) return Result{};
  watcher.start();
  Result result = show();
  // Needed when the dialog closes before a pass has found it, as one closed within the first 300
  // ms; otherwise the timer would run on.
  watcher.stop();
  return result;
}

Text ServerHost::chooseOpenFile(TextView filter, TextView folder, TextView title) {
  return watched([&] { return QtHost::chooseOpenFile(filter, folder, title); });
}

Text ServerHost::chooseSaveFile(TextView filter, TextView folder, TextView title) {
  return watched([&] { return QtHost::chooseSaveFile(filter, folder, title); });
}

std::optional<uint32_t> ServerHost::chooseColor(TextView caption, std::optional<uint32_t> start) {
  return watched([&] { return QtHost::chooseColor(caption, start); });
}

std::optional<FontChoice> ServerHost::chooseFont(TextView caption, const std::optional<FontChoice>& start) {
  return watched([&] { return QtHost::chooseFont(caption, start); });
}

bool serverOmits(TextView name) {
  // The star is an ordinary character here: "log*" becomes "LOG*" and is found, while "LOGX" is
  // not.
  Text upper = toUpper(name);
  return std::binary_search(omitted.begin(), omitted.end(), std::u16string_view(upper));
}

}  // namespace ql
