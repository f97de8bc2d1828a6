// The processes this one has started and not yet reaped.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ql::automation::testing {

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
