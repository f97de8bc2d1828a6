// Failure numbers: what the runtime reports when a file, folder or process
// operation fails. `errno` values and our own failures map to the numbers
// Lisp programs test ("код=53"), each with its Russian description. The file
// builtins, SYSDIR, the servers and the launchers share this one table;
// the automation layer's numbers (429, 438, 462 …) have their texts there.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/text.h"

namespace ql {

namespace Failure {
constexpr int32_t BadCall = 5, Overflow = 6, OutOfMemory = 7, SubscriptRange = 9, BadFileName = 52, FileNotFound = 53,
                  DeviceIo = 57, FileExists = 58, DiskFull = 61, TooManyFiles = 67,
                  PermissionDenied = 70, OtherDevice = 74, PathAccess = 75, PathNotFound = 76,
                  EndOfList = 91;
}

// The number of an `errno` value. A missing file whose folder is missing
// too is "path not found" (76); `path` is the name the call was given.
int32_t failureNumber(int err, const std::filesystem::path& path = {});

// The number of the exception being handled (call it inside a catch
// block): 7 out of memory, a file operation's own number (75 for one with
// no number of its own), 91 for a look past the end of a sequence, 5 for
// anything else. The servers' failure reports share it.
int32_t currentExceptionFailure();

// The Russian description of a number; a number of no table row has
// "Ошибка " and the number.
Text failureDescription(int32_t number);

// What a program is told when the lines it wrote to a file are lost:
// "Ошибка при записи файла <name> код=<number>" and the description.
Text writeFailureMessage(TextView name, int32_t number);

}  // namespace ql
