// A scratch folder for a launcher test, current while the test runs.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ql::launchers::testing {

// A folder of its own, current while the test runs.
class ScratchFolder {
 public:
  // The old current folder is saved before the switch, since the destructor has to go back to it.
  ScratchFolder() : old_(std::filesystem::current_path()) {
    // The process id keeps apart test programs that run at once, and the counter keeps apart the
    // folders of one program: the first folder of process 4321 is "ql-launchers-4321-1".
    path_ = std::filesystem::temp_directory_path() /
            ("ql-launchers-" + std::to_string(::getpid()) + "-" + std::to_string(++counter()));
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    // The folder is left before it is removed. The error code takes a failed removal, which would
    // otherwise throw out of a destructor.
    std::filesystem::current_path(old_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& text) const {
    // An output stream creates a file but no folders, so a name such as "sub/a.txt" needs "sub"
    // made first.
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream(path_ / name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) const { return readFile(path_ / name); }
  static std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path old_, path_;
};

}  // namespace ql::launchers::testing
