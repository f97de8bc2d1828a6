// A machine in a temporary home folder with a host that records what the
// start-up and console builtins asked of it. Lisp text is evaluated as the
// top level would, without the cycle's printing.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/eval.h"
#include "core/printer.h"
#include "core/reader.h"
#include "startup/temp_home.h"

namespace ql {

struct StartupHost : HeadlessHost {
  Machine* machine = nullptr;
  std::vector<bool> readBox;  // each showReadBox call
  int reveals = 0;
  Text chosenFile;            // the Open dialog's answer
  std::vector<std::string> dialogs;
  std::function<void(int)> whileEmpty;  // when set, the READ box stays empty and this runs at each poll
  int polls = 0;

  void showReadBox(bool shown) override { readBox.push_back(shown); }
  void revealOutput() override { ++reveals; }
  Text chooseOpenFile(TextView filter, TextView folder, TextView title) override {
    dialogs.push_back(toUtf8(filter) + "|" + toUtf8(folder) + "|" + toUtf8(title));
    return chosenFile;
  }
  ReadPoll pollReadBox(Text& text) override {
    if (!whileEmpty) return HeadlessHost::pollReadBox(text);
    whileEmpty(++polls);
    return ReadPoll::Waiting;
  }
  void waitPass(int) override {}
};

class StartupTest : public TempHome {
 protected:
  StartupHost host;  // outlives the machine
  Machine m;

  StartupTest() {
    host.machine = &m;
    m.host = &host;
  }

  Ref eval(const std::string& text) {
    Ref x = ReadExpr(m, fromUtf8(text));
    EXPECT_FALSE(m.errFlag) << text;
    return EVAL(m, x.get());
  }
  std::string print(Obj* x) { return toUtf8(printDiag(m, x)); }
  // The printed result, or "error: <message>"; the flags are cleared.
  std::string run(const std::string& text) {
    Ref r = eval(text);
    std::string out = m.errFlag ? "error: " + toUtf8(m.errText) : print(r.get());
    m.clearFlags();
    return out;
  }
  std::vector<std::string> lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
};

}  // namespace ql
