// The system facts builtins (SYSGETTICK ... SYSMETRICS) and what the other
// OS-service builtins share with them: the text of a STRING argument and
// the date-and-time texts of the locale.
#pragma once

#include <ctime>
#include <vector>

#include "core/machine.h"

namespace ql {

// A new list of the items in their order.
Ref listOf(Machine& m, const std::vector<Ref>& items);

// A date and time as the locale writes it in general form: short date, a
// blank and long time, the time left out at midnight.
Text generalDateText(std::time_t t);

// A date and time through the format codes of SYSDATE and SYSTIME (d dd
// ddd dddd, m mm mmm mmmm, yy yyyy, h hh, n nn, s ss, AM/PM, the locale's
// "/" and ":"); other characters stand for themselves.
Text formatDateTime(TextView format, const std::tm& t);

}  // namespace ql
