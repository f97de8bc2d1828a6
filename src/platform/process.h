// Started programs and the own process: a program runs from an argument
// vector (never through a shell) and is waited for while the caller's pump
// keeps the windows alive; the memory figure of the status bar; whether
// there is a display.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace ql {

// An arguments text cut at blanks; a double-quoted stretch stays within one
// argument and loses its quotes.
std::vector<std::string> splitArguments(TextView arguments);

// Waits until the process has ended, calling `pump` between polls. The exit
// code, 128 + the signal number for a killed process, 0 when the process
// cannot be waited for.
int32_t WaitProcessExit(pid_t pid, const std::function<void()>& pump);

// The low 16 bits of an exit code, read as a signed value.
int16_t lowWord(int32_t code);

// Runs argv[0] (searched in PATH when it has no "/") with the argument
// vector and waits for its end; exitCode gets lowWord of its exit code.
// False, with exitCode -1, when it cannot start.
bool runAndWait(std::vector<std::string> argv, int16_t& exitCode, const std::function<void()>& pump);

// Runs the program with its arguments and waits for its end; exitCode gets
// lowWord of its exit code. False, with exitCode -1, when it cannot start.
bool ShellAndWait(TextView program, TextView arguments, int16_t& exitCode,
                  const std::function<void()>& pump);

// Opens a document or an address with the desktop's handler (xdg-open from
// an argument vector), without waiting: 33 when started, 2 for a missing
// file, 3 for a missing folder, 31 when nothing could be started.
int32_t openWithDesktop(TextView target);

// The resident size of the own process in KB; 0 when it cannot be read.
int32_t GetMemUsageKB();

// A window system to show windows on: $DISPLAY or $WAYLAND_DISPLAY is set.
bool hasDisplay();

}  // namespace ql
