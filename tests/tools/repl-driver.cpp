// The headless read-eval-print driver: cuts standard input into inputs the
// way the input box does on Enter, runs the full cycle on each and writes
// what the output box gains to standard output.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/machine.h"
#include "core/toplevel.h"
#include "platform/stack.h"
#include "startup/init.h"

namespace {

// Shows on standard output; READ and ASK take the following input lines.
class StdoutHost : public ql::HeadlessHost {
 public:
  // Message boxes are not part of the output box: they go to standard error.
  void message(ql::TextView text) override {
    std::string s = "[Quillane] " + ql::toUtf8(text) + "\n";
    std::fwrite(s.data(), 1, s.size(), stderr);
  }
  void appendOutput(ql::TextView text) override {
    std::string s = ql::toUtf8(text);
    std::fwrite(s.data(), 1, s.size(), stdout);
  }
  bool nextLine(ql::Text& text) override {
    std::string line;
    if (!std::getline(std::cin, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text = ql::fromUtf8(line);
    return true;
  }
  void endProgram() override { Host::endProgram(); }
};

int usage() {
  std::fputs("usage: repl-driver [--home DIR] [--ini FILE]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ql::ensureLargeStack(argc, argv);
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--home" || arg == "--ini") && i + 1 < argc) {
      if (arg == "--home") setenv("QUILLANE_HOME", argv[++i], 1);
      else setenv("QUILLANE_INI", argv[++i], 1);
    } else {
      return usage();
    }
  }
  StdoutHost host;
  ql::Machine m;
  m.host = &host;
  ql::InitLisp(m);
  std::fflush(stdout);
  ql::Text pending, typed;
  bool havePending = false;
  while (host.nextLine(typed)) {
    ql::Text text = havePending ? pending + u"\n" + typed : typed;
    ql::InputScan scan = ql::scanInput(text);
    switch (scan.kind) {
      case ql::InputScan::Complete:
        ql::runCycle(m, text, scan.readerText);
        havePending = false;
        break;
      case ql::InputScan::EarlyClose:
        std::fputs("Закрывающая скобка стоит раньше открывающей\n", stderr);
        havePending = false;
        break;
      case ql::InputScan::Unbalanced:
      case ql::InputScan::Empty:
        pending = text;
        havePending = true;
        break;
    }
    std::fflush(stdout);
  }
  return 0;
}
