#include "ide/idehost.h"

#include <QCoreApplication>

#include "gui/units.h"
#include "ide/textbox.h"
#include "ide/objectlist.h"
#include "ide/winpos.h"

namespace ql {

void IdeHost::setCaption(TextView text) { window_.setWindowTitle(qs(text)); }

Host::ReadPoll IdeHost::pollReadBox(Text& text) {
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
  window_.columnWidths = window_.ObjList1->ColumnWidths();
  SaveWindowPos(m_, window_);
}

void IdeHost::endProgram() {
  window_.hide();
  m_.stopFlag = true;
  exitRequested_ = true;
  QCoreApplication::exit(0);
}

void IdeHost::timerTicked() {
  if (!window_.rtfTrace->isVisible()) window_.rtfInp->setFocus();
}

}  // namespace ql
