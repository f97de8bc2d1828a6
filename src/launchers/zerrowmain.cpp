// zerrow [words…]: Lisp statements from standard input through the engine
// server; the words are the script's arguments and options.
#include <unistd.h>

#include <clocale>
#include <csignal>

#include "launchers/zerrowrun.h"

int main(int argc, char** argv) {
  std::setlocale(LC_TIME, "");
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> words(argv + 1, argv + argc);
  const ql::launchers::ConsoleStreams streams{stdin, stdout, stderr, ::isatty(1) == 1, ::isatty(2) == 1};
  return ql::launchers::runZerrow(words, streams);
}
