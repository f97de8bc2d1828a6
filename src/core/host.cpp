/*
 * Gives the base host its plain waiting, exit and desktop opening, and a headless host that puts a
 * queue of script lines in the user's place. Input boxes, READ and yes/no questions draw on that
 * one queue, so the order of calls decides which line answers which. Timer ticks run from inside
 * pump, which waitPass calls repeatedly.
 */
#include "core/host.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/process.h"

namespace ql {

void Host::waitPass(int ms) {
  pump();
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Host::endProgram() { std::exit(0); }

int32_t Host::shellOpen(TextView target) { return openWithDesktop(target); }

bool readBoxComplete(TextView text) {
  int depth = 0;
  for (char16_t c : text) {
    if (c == u'(') ++depth;
    // Below 0 no later parenthesis can help: ")(" is refused though it ends at 0. Empty text
    // passes, so pollReadBox tests for it separately.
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
  // When the script runs out before the parentheses balance, the lines already taken are gone and
  // text stays untouched.
  while (nextLine(line)) {
    typed = typed.empty() ? line : typed + u"\n" + line;
    if (!typed.empty() && readBoxComplete(typed)) {
      text = std::move(typed);
      return ReadPoll::Ready;
    }
  }
  return ReadPoll::Closed;
}

void HeadlessHost::armTimer(int32_t ms, std::function<void()> tick) {
  tickEvery_ = std::chrono::milliseconds(ms > 0 ? ms : 0);
  tick_ = ms > 0 ? std::move(tick) : nullptr;
  tickDue_ = Clock::now() + tickEvery_;
}

// The next tick is due one interval after this one started, so ticks
// missed while the evaluation did not pump are not made up.
void HeadlessHost::runDueTick() {
  if (!tick_ || Clock::now() < tickDue_) return;
  // Set before the tick runs, so that a tick which pumps does not start itself again at once.
  tickDue_ = Clock::now() + tickEvery_;
  std::function<void()> tick = tick_;  // the tick may arm the clock anew
  tick();
}

void HeadlessHost::waitPass(int ms) {
  auto end = Clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
  do {
    pump();
    // Sleeps no further than the next tick: in a 100 ms wait with ticks due at 30 and 80, it wakes
    // at 30, 80 and 100.
    auto wake = tick_ ? std::min(end, tickDue_) : end;
    std::this_thread::sleep_until(wake);
  } while (Clock::now() < end);
  pump();
}

Text HeadlessHost::chooseOpenFile(TextView filter, TextView folder, TextView title) {
  choosers.push_back({u"open", Text(title), Text(filter), Text(folder)});
  return {};
}

Text HeadlessHost::chooseSaveFile(TextView filter, TextView folder, TextView title) {
  choosers.push_back({u"save", Text(title), Text(filter), Text(folder)});
  return {};
}

std::optional<uint32_t> HeadlessHost::chooseColor(TextView caption, std::optional<uint32_t>) {
  choosers.push_back({u"color", Text(caption), {}, {}});
  return {};
}

std::optional<FontChoice> HeadlessHost::chooseFont(TextView caption, const std::optional<FontChoice>&) {
  choosers.push_back({u"font", Text(caption), {}, {}});
  return {};
}

void HeadlessHost::showProgress(double percent, TextView label) {
  progressShown = true;
  progressPercent = percent;
  progressLabel = label;
}

}  // namespace ql
