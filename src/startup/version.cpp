/*
 * Builds the version texts from the number constants and the compiler's date and time macros.
 */
#include "startup/version.h"

#include "core/convert.h"

#include <string>
#include <string_view>

namespace ql {

namespace {


// __DATE__ is "Mmm dd yyyy" (day blank-padded); the caption wants dd.mm.yyyy.
Text buildDate() {
  constexpr std::string_view date = __DATE__;
  constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // Each month takes three letters, so "Nov" is found at 30 and gives 30 / 3 + 1 = 11.
  int month = int(months.find(date.substr(0, 3)) / 3) + 1;
  std::string day(date.substr(4, 2));
  // A blank-padded " 5" becomes "05".
  if (day[0] == ' ') day[0] = '0';
  std::string mm = (month < 10 ? "0" : "") + std::to_string(month);
  return ascii(day + "." + mm + "." + std::string(date.substr(7, 4)));
}

}  // namespace

Text versionNumber() {
  return decimalText(VersionMajor) + u"." + decimalText(VersionMinor) + u"." + decimalText(VersionRevision);
}

Text versionText() {
  return u"Quillane Вер=" + versionNumber() + u" Date=" + buildDate() + u" Time=" + ascii(__TIME__);
}

}  // namespace ql
