// The configuration file: a text of KEY=value lines with "//" comments.
// This module owns the reading rules (ConfigText, GetIniValue, the number
// reader), the one table of every key that any program reads — kind, range,
// fallback and messages, and which programs read it — and the layout the
// settings dialogs write. Defaults are those of Settings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <variant>

#include "core/settings.h"

namespace ql {

enum class KeyKind : uint8_t { Number, Switch, Text };
// What a value must be besides its kind.
enum class KeyCheck : uint8_t { None, Range, LibFile, EditorFile };

// Where a key's value goes; a number's width is its target's.
using SettingSlot = std::variant<int32_t*, int16_t*, double*, bool*, Text*>;

struct ConfigKey {
  const char16_t* key;
  KeyKind kind;
  SettingSlot (*slot)(Settings&);
  uint8_t programs;
  KeyCheck check = KeyCheck::None;
  int32_t lo = 0, hi = 0;  // Range: lo..hi
  bool zeroToo = false;    // Range: 0 is valid as well
  int32_t fallback = 0;    // Range: the value taken when outside
  const char16_t* missing = nullptr;  // message when missing; none: silent
  const char16_t* invalid = nullptr;  // message when outside its range
};

// Every key, in reading order.
std::span<const ConfigKey> configKeys();

// The file's lines, each right-trimmed of blanks, cut before its first "//"
// and followed by one ",".
Text ConfigText(TextView fileText);

// The text after the first "KEY=" (any letter case; found anywhere, even at
// the end of a longer key) up to the next ",", exactly as written.
Text GetIniValue(TextView configText, TextView key);

// A value read as a number: blanks, tabs and line feeds ignored; decimal,
// "&H" hexadecimal (up to four digits a 16-bit value) or "&O" octal; the
// leading number only, 0 when there is none; rounded half to even.
double iniNumber(TextView value);

// Sets every key the program reads from a ConfigText, in table order; each
// message goes to `say` in that order. Keys not read keep their defaults.
void readConfig(TextView configText, Program program, Settings& s,
                const std::function<void(TextView)>& say);

// Reads the file into `s`. Without the file every setting takes its default,
// silently, and the result is false.
bool loadConfig(const std::filesystem::path& file, Program program, Settings& s,
                const std::function<void(TextView)>& say);

// A library name as it is loaded: a leading "./" stands for the home folder.
Text libraryPath(TextView lib);

// $QUILLANE_INI when set, else quillane.ini in the home folder.
std::filesystem::path configFilePath();

// A font size as the file holds it: at most four fraction digits, no
// trailing zeros, "." in any locale.
Text pointsText(double points);

// The file as the settings dialog writes it: the full layout for the desktop,
// the shorter one of the server's dialog for the others.
Text configFileText(const Settings& s, Program program);

// Writes through a temporary file in the same folder, keeping the file it
// replaces as NAME.bak. False, with the old file untouched, on failure.
bool writeConfigFile(const std::filesystem::path& file, TextView text);

}  // namespace ql
