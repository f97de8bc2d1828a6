/*
 * Passes the interpreter's host calls on to the main window and the debug window. Ending the
 * program and polling for a READ line meet in exitRequested_: endProgram sets it, and from then on
 * pollReadBox answers Closed, so a waiting READ need not wait for a line.
 */
#include "ide/idehost.h"

#include <QCoreApplication>

#include "core/debugger.h"
#include "gui/guibindings.h"
#include "gui/units.h"
#include "ide/debugwindow.h"
#include "ide/textbox.h"
#include "ide/objectlist.h"
#include "ide/winpos.h"

namespace ql {

// The windows' builtins, and DEBUG and ASSERT, which only this program has.
std::span<const std::span<const Binding>> IdeHost::extraBindings() const {
  // Built at the first call and kept, because the returned span points into it.
  static const std::vector<std::span<const Binding>> tables = [] {
    std::span<const std::span<const Binding>> gui = guiBindings();
    std::vector<std::span<const Binding>> all(gui.begin(), gui.end());
    all.push_back(debuggerBindings());
    return all;
  }();
  return tables;
}

void IdeHost::debuggerAppend(TextView text) { window_.debugWindow().append(text); }
void IdeHost::debuggerRefresh(const Debugger& d) { window_.debugWindow().refresh(d); }
void IdeHost::debuggerOpen(bool shown) { window_.debugWindow().open(shown); }
void IdeHost::showEvalDepth(int depth) {
  // Without a debug window the depth is simply dropped.
  if (window_.frmDebug) window_.frmDebug->showDepth(depth);
}

void IdeHost::enableVariables() {
  window_.button(16).want(true);
  window_.mnuAsso.want(true);
}

void IdeHost::setCaption(TextView text) { window_.setWindowTitle(qs(text)); }

Host::ReadPoll IdeHost::pollReadBox(Text& text) {
  // Tested before the text, so a line entered just before the end is no longer handed over.
  if (exitRequested_) return ReadPoll::Closed;
  return window_.takeReadText(text) ? ReadPoll::Ready : ReadPoll::Waiting;
}

std::optional<QtHost::MainPlace> IdeHost::mainPlace() const {
  QRect frame = window_.frameGeometry();
  return MainPlace{toTwips(frame.x()), toTwips(frame.y()), toTwips(frame.width()),
                   window_.rtfRes->mapTo(&window_, QPoint(0, 0)).y()};
}

void IdeHost::switchWindowCommand(bool on) {
  window_.mnuWindow.want(on);
  window_.button(20).want(on);
}

void IdeHost::saveWindowPosition() {
  // SaveWindowPos is given only the main window, so the list's current widths are copied there
  // first; without a list the earlier ones stay.
  if (window_.ObjList1) window_.columnWidths = window_.ObjList1->ColumnWidths();
  SaveWindowPos(m_, window_);
}

void IdeHost::endProgram() {
  window_.hide();
  if (window_.frmDebug) window_.frmDebug->hide();
  // exit only tells the event loop to leave and returns here, so the flag is what stops an
  // evaluation still running beneath this call.
  m_.stopFlag = true;
  exitRequested_ = true;
  QCoreApplication::exit(0);
}

void IdeHost::timerTicked() {
  if (!window_.rtfTrace->isVisible()) window_.rtfInp->setFocus();
}

}  // namespace ql
