// The listing "descript.ion" of a user folder, which the web worker's WRS and
// RDS and the upload saver share: each line "NNNN.ext;shown name;length;
// DD/MM/YYYY HH:MM:SS;description" names a stored file "_NNNN.ext" of the
// folder. Here are the rules both sides must agree on.
#pragma once

#include <ctime>

#include "platform/text.h"

namespace ql {

// A line's number: its leading run of digits, 0 when it has none.
long long listingNumber(TextView line);

// A stored number as written in the listing: four digits at least.
Text listingNumberText(long long number);

// A listing date: DD/MM/YYYY HH:MM:SS in local time.
Text listingStamp(std::time_t time);

// Whether a user may name a file so: no path parts, no stored or listing
// names ("/", "\", ".", "..", a leading "_", "descript.ion").
bool isShownName(TextView name);

}  // namespace ql
