// What the automation tests share: the processes a test has started and
// not yet reaped, and a registry store of their own.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ql::automation::testing {

inline std::filesystem::path scratchFolder() {
  return std::filesystem::temp_directory_path() / ("ql-registry-" + std::to_string(getpid()));
}

// Points this test program's registry store at a fresh folder (before
// anything opens the store), removed when the program ends.
inline std::filesystem::path scratchRegistry() {
  static const bool made = [] {
    std::filesystem::create_directories(scratchFolder());
    setenv("QUILLANE_REGISTRY", (scratchFolder() / "registry.db").c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratchFolder(), ignored);
    });
    return true;
  }();
  return made ? scratchFolder() : std::filesystem::path();
}

inline std::vector<pid_t> childProcesses() {
  std::vector<pid_t> out;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    std::string pid, name, state;
    pid_t ppid = 0;
    if (stat >> pid >> name >> state >> ppid && ppid == getpid()) out.push_back(std::stoi(pid));
  }
  return out;
}

}  // namespace ql::automation::testing
