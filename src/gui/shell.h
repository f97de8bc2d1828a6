// The shell utilities the windows share: opening a document or address
// with the desktop's handler, the message for a failed open, keystrokes
// posted to one of our own widgets, keeping a window above all others, and
// the windows the user cannot close.
#pragma once

#include "core/host.h"

class QWidget;

namespace ql {

// A code above 32 means success; 32 or less is a failure for ShellErrMsg:
// 2 no such file, 3 no such folder, 31 no handler for it.
int32_t ShellOpen(TextView target);

// The message for a failed open; empty for a code above 32.
Text shellErrorText(int32_t code);
// Shows that message, titled "Quillane"; nothing for a code above 32.
void ShellErrMsg(Host& host, int32_t code);

// Posts keys to the widget in the scripting shell's notation: characters
// stand for themselves, {NAME} for a key, ^ + % for Ctrl, Shift and Alt on
// the next key. False when the text holds a key this build does not know.
bool SendKeysWsh(QWidget* target, TextView keys);

// Flag -1 keeps the window above all others; any other value takes that
// away. The window is neither moved nor sized. 1 on success.
int32_t SetTopMost(QWidget* window, int16_t flag);

// Graphics windows and run-time dialogs: the window system's Close (its
// button, Alt+F4) is refused, and only the program hides the window.
void refuseUserClose(QWidget* window);

}  // namespace ql
