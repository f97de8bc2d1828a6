/*
 * Reads and writes the numbers of the listing, writes its dates and screens user-given names; the
 * functions share no state.
 */
#include "platform/listing.h"

#include <string>

namespace ql {

long long listingNumber(TextView line) {
  long long n = 0;
  // Stopping after 18 digits keeps n within a long long; "0012.ext" gives 12, which
  // listingNumberText turns back into "0012".
  for (std::size_t i = 0; i < line.size() && i < 18 && line[i] >= u'0' && line[i] <= u'9'; ++i)
    n = n * 10 + (line[i] - u'0');
  return n;
}

Text listingNumberText(long long number) {
  Text digits = ascii(std::to_string(number));
  return digits.size() < 4 ? Text(4 - digits.size(), u'0') + digits : digits;
}

Text listingStamp(std::time_t time) {
  std::tm tm{};
  localtime_r(&time, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &tm);
  return ascii(text);
}

bool isShownName(TextView name) {
  if (name.empty() || name == u"." || name == u".." || name.starts_with(u'_')) return false;
  if (name.find_first_of(u"/\\") != TextView::npos) return false;
  return toLower(name) != u"descript.ion";
}

}  // namespace ql
