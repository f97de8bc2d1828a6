/*
 * Translates key events to virtual-key codes by two routes. An event with a native scan code is
 * looked up by that code, except for the keypad's digit keys, whose meaning comes from the Qt key;
 * an event without one goes by its Qt key alone. On the Qt route letters, digits and function keys
 * are computed and the rest come from a table. The tables are constant and the functions keep no
 * state, so the order of calls doesn't matter.
 */
#include "graphics/keycodes.h"

#include <QKeyEvent>
#include <algorithm>
#include <iterator>

namespace ql {

namespace {

// One shape for both tables: key is a Qt key in QtKeys and an X keycode in XKeys, code the
// virtual-key code to report.
struct KeyCode {
  int key;
  int code;
};

// Letters, digits and F1 to F24 are absent because virtualKeyCode(int) computes them before it
// looks here. Different keys may share a code, as Return and Enter do with 13.
const KeyCode QtKeys[] = {
    {Qt::Key_Backspace, 8},  {Qt::Key_Tab, 9},      {Qt::Key_Backtab, 9},   {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13},    {Qt::Key_Enter, 13},   {Qt::Key_Shift, 16},    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},       {Qt::Key_Pause, 19},   {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},     {Qt::Key_PageUp, 33},  {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},
    {Qt::Key_Home, 36},      {Qt::Key_Left, 37},    {Qt::Key_Up, 38},       {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},      {Qt::Key_Print, 44},   {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},
    {Qt::Key_Meta, 91},      {Qt::Key_Menu, 93},    {Qt::Key_NumLock, 144}, {Qt::Key_ScrollLock, 145},
    {Qt::Key_Semicolon, 186}, {Qt::Key_Equal, 187}, {Qt::Key_Comma, 188},  {Qt::Key_Minus, 189},
    {Qt::Key_Period, 190},   {Qt::Key_Slash, 191},  {Qt::Key_QuoteLeft, 192}, {Qt::Key_BracketLeft, 219},
    {Qt::Key_Backslash, 220}, {Qt::Key_BracketRight, 221}, {Qt::Key_Apostrophe, 222},
};

// X keycodes (the kernel's key numbers + 8) of the standard keyboard. The
// keypad's digit keys are told apart by what NumLock made of them (below).
const KeyCode XKeys[] = {
    {9, 27},    {10, 49},   {11, 50},   {12, 51},   {13, 52},   {14, 53},   {15, 54},   {16, 55},
    {17, 56},   {18, 57},   {19, 48},   {20, 189},  {21, 187},  {22, 8},    {23, 9},    {24, 81},
    {25, 87},   {26, 69},   {27, 82},   {28, 84},   {29, 89},   {30, 85},   {31, 73},   {32, 79},
    {33, 80},   {34, 219},  {35, 221},  {36, 13},   {37, 17},   {38, 65},   {39, 83},   {40, 68},
    {41, 70},   {42, 71},   {43, 72},   {44, 74},   {45, 75},   {46, 76},   {47, 186},  {48, 222},
    {49, 192},  {50, 16},   {51, 220},  {52, 90},   {53, 88},   {54, 67},   {55, 86},   {56, 66},
    {57, 78},   {58, 77},   {59, 188},  {60, 190},  {61, 191},  {62, 16},   {63, 106},  {64, 18},
    {65, 32},   {66, 20},   {67, 112},  {68, 113},  {69, 114},  {70, 115},  {71, 116},  {72, 117},
    {73, 118},  {74, 119},  {75, 120},  {76, 121},  {77, 144},  {78, 145},  {82, 109},  {86, 107},
    {94, 226},  {95, 122},  {96, 123},  {104, 13},  {105, 17},  {106, 111}, {107, 44},  {108, 18},
    {110, 36},  {111, 38},  {112, 33},  {113, 37},  {114, 39},  {115, 35},  {116, 40},  {117, 34},
    {118, 45},  {119, 46},  {127, 19},  {133, 91},  {134, 92},  {135, 93},  {191, 124}, {192, 125},
    {193, 126}, {194, 127}, {195, 128}, {196, 129}, {197, 130}, {198, 131}, {199, 132}, {200, 133},
    {201, 134}, {202, 135},
};

// A linear search that takes the first match, so the tables need no sorting but a second entry for
// a key would be ignored. 0 means not found, so it can't serve as a real code.
int lookUp(const KeyCode* from, const KeyCode* to, int key) {
  const KeyCode* k = std::find_if(from, to, [key](const KeyCode& c) { return c.key == key; });
  return k == to ? 0 : k->code;
}

// Keypad 0..9 and its decimal key: with NumLock on the numpad codes (96..105,
// 110), without it the keys they stand for (Home, Up, …, Delete).
bool keypadDigitKey(quint32 xKey) { return xKey >= 79 && xKey <= 91 && xKey != 82 && xKey != 86; }

// Qt has already applied NumLock to e.key(). X keycode 79 arrives as Key_7 with it on and gives 96
// + 7 = 103; with it off it arrives as Key_Home and gives 36. The decimal key may yield a period
// or a comma according to the layout, and both are 110.
int keypadCode(const QKeyEvent& e) {
  int key = e.key();
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return 96 + (key - Qt::Key_0);
  if (key == Qt::Key_Period || key == Qt::Key_Comma) return 110;
  return virtualKeyCode(key);
}

}  // namespace

int virtualKeyCode(int qtKey) {
  // Relies on Qt numbering each of these three ranges without gaps: Key_C gives 67, Key_F5 gives
  // 116.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 65 + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 48 + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
  return lookUp(std::begin(QtKeys), std::end(QtKeys), qtKey);
}

int virtualKeyCode(const QKeyEvent& e) {
  const quint32 xKey = e.nativeScanCode();
  if (xKey == 0) return virtualKeyCode(e.key());
  // Must precede the table search: these keycodes are not in XKeys and would come out as 0.
  if (keypadDigitKey(xKey)) return keypadCode(e);
  // An unlisted keycode gives 0 and doesn't fall back to the Qt key. Keycode 38 gives 65 whatever
  // letter the layout puts on it.
  return lookUp(std::begin(XKeys), std::end(XKeys), int(xKey));
}

}  // namespace ql
