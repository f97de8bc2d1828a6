/*
 * Starts other programs from argument vectors and reports on the own process and its display.
 * ShellAndWait splits its arguments text into words, puts the program in front and hands them to
 * runAndWait, which spawns and then polls in WaitProcessExit while the caller's pump runs on the
 * same thread. openWithDesktop starts its handler and returns at once.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/paths.h"

extern char** environ;

namespace ql {

std::vector<std::string> splitArguments(TextView arguments) {
  std::vector<std::string> words;
  Text word;
  bool quoted = false, inWord = false;
  for (char16_t c : arguments) {
    if (c == u'"') {
      quoted = !quoted;
      // A quote alone opens a word, so "" yields an empty argument: -t "My File" "" becomes -t, My
      // File and an empty word.
      inWord = true;
    } else if (c == u' ' && !quoted) {
      if (inWord) words.push_back(toUtf8(word));
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(toUtf8(word));
  return words;
}

int32_t WaitProcessExit(pid_t pid, const std::function<void()>& pump) {
  // A short nap between polls keeps a processor free while the program runs.
  constexpr auto nap = std::chrono::milliseconds(5);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      continue;  // stopped or continued: still running
    }
    // Zero from waitpid means still running, and an interrupted call is tried again; other errors,
    // such as a child already reaped elsewhere, end the loop.
    if (done < 0 && errno != EINTR) return 0;
    pump();
    std::this_thread::sleep_for(nap);
  }
}

int16_t lowWord(int32_t code) { return int16_t(uint16_t(uint32_t(code) & 0xFFFF)); }

bool runAndWait(std::vector<std::string> words, int16_t& exitCode, const std::function<void()>& pump) {
  // A word cut at a NUL would run something else.
  const bool whole = std::all_of(words.begin(), words.end(), [](const std::string& w) { return isWholePath(w); });
  std::vector<char*> argv;
  // These pointers reach into the strings of words, which must stay unchanged until the spawn.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (words.empty() || !whole || posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    exitCode = -1;
    return false;
  }
  exitCode = lowWord(WaitProcessExit(pid, pump));
  return true;
}

bool ShellAndWait(TextView program, TextView arguments, int16_t& exitCode,
                  const std::function<void()>& pump) {
  std::vector<std::string> words = splitArguments(arguments);
  words.insert(words.begin(), toUtf8(program));
  return runAndWait(std::move(words), exitCode, pump);
}

int32_t openWithDesktop(TextView target) {
  std::string name = toUtf8(target);
  if (name.find("://") == std::string::npos && !name.starts_with("mailto:")) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path(name);
    if (!fs::exists(path, ec)) {
      // A bare name has no parent, so the current folder is tested: a missing a.txt gives 2,
      // x/a.txt without x gives 3.
      const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
      return fs::is_directory(folder, ec) ? 2 : 3;
    }
  }
  char program[] = "xdg-open";
  char* argv[] = {program, name.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return 31;
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();  // reaps it, nobody waits
  return 33;
}

int32_t GetMemUsageKB() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  // The second statm field counts resident pages: 2560 pages of 4096 bytes give 10240 KB.
  return int32_t(resident * sysconf(_SC_PAGESIZE) / 1024);
}

bool hasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

}  // namespace ql
