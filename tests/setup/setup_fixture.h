// A temporary folder per test with a registry store inside, and a user
// interface that records what tellisk and morrick show.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "setup/ui.h"

namespace setup_test {

namespace fs = std::filesystem;

// Takes the user's place in the setup tests: calls of the interface become strings in four lists,
// and questions are answered from a preset flag. The second class gives a test its own temporary
// folder and deletes it with all its contents. A fixture that overrides SetUp or TearDown must
// call the base version, first in SetUp and last in TearDown.
class RecordingUi : public ql::setup::SetupUi {
 public:
  void showScan() override { shown.push_back("scan"); }
  void showKey(const std::string& key) override { keys.push_back(key); }
  void showRegistering() override { shown.push_back("registering"); }
  void showProgress(int step, int steps) override { shown.push_back(std::to_string(step) + "/" + std::to_string(steps)); }
  void hideMain() override { shown.push_back("hidden"); }
  void pump() override {}
  void showError(const std::string& first, const std::string& second) override {
    errors.push_back(first + "|" + second);
  }
  void message(const std::string& title, const std::string& text) override { boxes.push_back(title + ": " + text); }
  bool ask(const std::string& title, const std::string& text) override {
    // The question mark, where a message has a colon, tells the two apart while one list keeps
    // their common order.
    boxes.push_back(title + "? " + text);
    return answer;
  }

  std::vector<std::string> shown, keys, errors, boxes;
  bool answer = true;
};

class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ql-setup-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the string's own buffer, and the path is
    // final only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  // A file that cannot be opened reads as an empty string, just like an empty file.
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  fs::path dir_;
};

}  // namespace setup_test
