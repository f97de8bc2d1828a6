// A fresh temporary home folder for each test, with QUILLANE_HOME and
// QUILLANE_INI pointed at it and restored afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

// Base for tests that need files on disk. Members using home_ rely on SetUp having run, so a
// derived constructor cannot call them.
class TempHome : public testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      const char* v = getenv(kVariables[i]);
      // Copied, since later setenv calls may invalidate the pointer; nullopt keeps an unset
      // variable apart from an empty one.
      saved_[i] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "ql-startup-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // mkdtemp has replaced the X's in place, so pattern now holds the real name.
    home_ = pattern;
    setenv("QUILLANE_HOME", home_.c_str(), 1);
    unsetenv("QUILLANE_INI");
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i) {
      if (saved_[i]) setenv(kVariables[i], saved_[i]->c_str(), 1);
      else unsetenv(kVariables[i]);
    }
    std::filesystem::remove_all(home_);
  }

  void writeFile(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on file before
    // returning; binary mode keeps CR LF intact.
    std::ofstream(home_ / name, std::ios::binary) << bytes;
  }
  std::string readFile(const std::string& name) {
    std::ifstream in(home_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path home_;

 private:
  static constexpr const char* kVariables[2] = {"QUILLANE_HOME", "QUILLANE_INI"};
  std::optional<std::string> saved_[2];
};
