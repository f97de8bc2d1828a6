// The settings read from the configuration file, with their defaults. The
// tables they size are created at initialisation; a test may change them on
// a fresh machine before use.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace ql {

// The programs the engine runs in; a configuration key lists those that
// read it, and the machine knows its own (the server's builtins differ).
enum Program : uint8_t { Desktop = 1, Server = 2, Web = 4 };

// The look of a text box: colours are the window system's values (red in the
// lowest byte), sizes in points (fractional where a font chooser gave them).
struct BoxStyle {
  int32_t backColor = 0xFFFFFF;
  int32_t foreColor = 0;
  Text fontName = u"Courier";
  double fontSize = 12;
  bool bold = false;
  bool italic = false;
};

struct Settings {
  int32_t szAst = 10000;  // LoopStack and FuncStack
  int32_t szOst = 10000;  // ObjStack, BodyAtomTable, BoundNameTable
  int32_t szHash = 100;
  int32_t szLex = 10000;  // LexemeTable
  int32_t szOut = 10;     // the output box keeps SZOUT * 1024 characters
  bool szSav = true;
  bool log = false;
  int16_t nest = 0;       // dump-line prefix
  Text lib;
  Text cmdLine;
  Text extEditor;
  int32_t tgc = 50;       // growth percentage that starts a collection
  int32_t mgc = 0;        // 1: no automatic collection
  int32_t nWin = 20, nFil = 20, nBlo = 20, nCom = 20, nDlg = 10;
  int32_t nSta = 300;
  int32_t tInt = 5000;    // evaluation time limit in ms, 0 none
  int32_t inst = 1;       // web workers that may serve one site at once
  BoxStyle inputStyle;    // the input box and the editor
  BoxStyle outputStyle;   // the output box
};

}  // namespace ql
