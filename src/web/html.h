// Text put into the web worker's HTML: the four characters that HTML gives
// a meaning are written as entities.
#pragma once

#include "platform/text.h"

namespace ql {

inline void appendEscaped(Text& out, char16_t c) {
  switch (c) {
    case u'&': out += u"&amp;"; break;
    case u'<': out += u"&lt;"; break;
    case u'>': out += u"&gt;"; break;
    case u'"': out += u"&quot;"; break;
    default: out.push_back(c);
  }
}

inline Text htmlEscaped(TextView text) {
  Text out;
  out.reserve(text.size());
  for (char16_t c : text) appendEscaped(out, c);
  return out;
}

}  // namespace ql
