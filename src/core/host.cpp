#include "core/host.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace ql {

void Host::waitPass(int ms) {
  pump();
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Host::endProgram() { std::exit(0); }

bool readBoxComplete(TextView text) {
  int depth = 0;
  for (char16_t c : text) {
    if (c == u'(') ++depth;
    if (c == u')' && --depth < 0) return false;
  }
  return depth == 0;
}

bool HeadlessHost::nextLine(Text& line) {
  if (script.empty()) return false;
  line = std::move(script.front());
  script.pop_front();
  return true;
}

Text HeadlessHost::inputBox(TextView prompt) {
  prompts.emplace_back(prompt);
  Text answer;
  return nextLine(answer) ? answer : Text();
}

bool HeadlessHost::askYesNo(TextView question) {
  message(question);
  Text answer;
  return nextLine(answer) && equalsIgnoreCase(answer, u"Да");
}

// Lines join until the box's rule accepts them; an empty box waits on.
Host::ReadPoll HeadlessHost::pollReadBox(Text& text) {
  Text typed, line;
  while (nextLine(line)) {
    typed = typed.empty() ? line : typed + u"\n" + line;
    if (!typed.empty() && readBoxComplete(typed)) {
      text = std::move(typed);
      return ReadPoll::Ready;
    }
  }
  return ReadPoll::Closed;
}

}  // namespace ql
