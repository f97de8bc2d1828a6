/*
 * Checks a name unit by unit; surrogates lie outside the allowed ranges, so the limit of 64 units
 * is also 64 characters.
 */
#include "platform/username.h"

namespace ql {

namespace {

bool allowed(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_' || c == u'-' || c == u'.' || (c >= u'\u0400' && c <= u'\u04FF');
}

}  // namespace

bool isValidUserName(TextView name) {
  if (name.empty() || name.size() > 64) return false;
  for (char16_t c : name)
    if (!allowed(c)) return false;
  return true;
}

}  // namespace ql
