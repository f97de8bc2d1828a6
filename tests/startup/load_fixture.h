// The start-up fixture with a host that keeps its output box as a window
// does (RDS rewrites it), answers the Save dialog and the Yes/No questions
// from lists, and records the status-bar progress.
#pragma once

#include <deque>
#include <functional>

#include "startup/startup_fixture.h"

namespace ql {

struct BoxHost : StartupHost {
  Text savedFile;            // the Save dialog's answer
  std::deque<bool> answers;  // Yes/No answers in turn; none left answers No
  std::vector<std::string> questions;
  std::vector<int32_t> progress;
  std::function<void(std::size_t)> onProgress;  // called with the number of progress steps so far
  int endedProgress = 0;

  Text outputText() const override { return output; }
  void replaceOutput(TextView text) override { output = text; }
  Text chooseSaveFile(TextView filter, TextView folder, TextView title) override {
    dialogs.push_back(toUtf8(filter) + "|" + toUtf8(folder) + "|" + toUtf8(title));
    return savedFile;
  }
  bool askYesNo(TextView question) override {
    questions.push_back(toUtf8(question));
    if (answers.empty()) return false;
    bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  void statusProgress(int32_t value) override {
    progress.push_back(value);
    if (onProgress) onProgress(progress.size());
  }
  void endStatusProgress() override { ++endedProgress; }
};

class LoadTest : public StartupTest {
 protected:
  BoxHost box;

  LoadTest() {
    box.machine = &m;
    m.host = &box;
  }
  ~LoadTest() override { m.host = &host; }  // the box goes before the machine

  std::string path(const std::string& name) { return (home_ / name).string(); }
  std::string output() { return toUtf8(box.output); }
  std::string note() { return toUtf8(m.noteText); }
};

}  // namespace ql
