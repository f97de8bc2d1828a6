// The names of web users, which become parts of folder names ("usr_" +
// name): letters (Latin or Cyrillic), digits, "_", "-" and "." only, 1 to
// 64 characters. Every program that takes a user name from outside checks
// it here before any file is touched.
#pragma once

#include "platform/text.h"

namespace ql {

bool isValidUserName(TextView name);

}  // namespace ql
