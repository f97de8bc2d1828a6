// The console launcher's run: statements read from standard input, handed
// to the engine server, the answers written in colours to the standard
// streams; everything on the command line goes to the script as its
// arguments (options -o protocol, -t milliseconds, -s statistics, -iansi,
// -oansi). Standard input is lent to the server, whose READ reads on.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/automation/variant.h"

namespace ql::launchers {

struct ConsoleStreams {
  std::FILE* in;
  std::FILE* out;
  std::FILE* err;
  bool outTerminal = false;  // colours only into terminals
  bool errTerminal = false;
};

// The input stream as an automation object: ReadLine gives the next line,
// and fails with 62 at the end of the input (or on any read failure).
class ConsoleInput : public automation::Dispatch {
 public:
  ConsoleInput(std::FILE* in, bool ansi) : in_(in), ansi_(ansi) {}
  // The next line in UTF-8 without its line break; false at the end.
  bool readLine(std::string& line);
  bool invoke(std::string_view member, int32_t kind, std::span<automation::Variant> args,
              automation::Variant& result, automation::CallFailure& failure) override;
  std::vector<automation::MemberInfo> members() override;

 private:
  std::FILE* in_;
  bool ansi_;
};

// The exit code.
int runZerrow(const std::vector<std::string>& words, const ConsoleStreams& streams);

}  // namespace ql::launchers
