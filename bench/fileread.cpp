// Line reading speed on a 100 MB file of 80-character lines: the Fstr scan
// beside `wc -l`, and all lines through Fstr::GetLine(0) and LineInput
// beside a plain std::getline loop. Prints seconds and ratios.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fstr.h"
#include "platform/lineinput.h"

namespace {

template <class F>
double seconds(F f) {
  // The steady clock never steps back when the system time is changed, so a difference of two
  // readings is real elapsed time.
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void wcLines(const std::string& path) {
  pid_t pid = fork();
  if (pid == 0) {
    // The count goes to /dev/null, so that it does not land among the printed results.
    int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execlp("wc", "wc", "-l", path.c_str(), static_cast<char*>(nullptr));
    // Reached when wc cannot be started; _exit ends the child without flushing stdio buffers
    // copied from the parent.
    _exit(127);
  }
  int status;
  waitpid(pid, &status, 0);
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const fs::path path = fs::temp_directory_path() / "quillane-bench-lines.txt";
  {
    std::ofstream out(path, std::ios::binary);
    std::string line(79, 'x');
    // 79 letters and a newline make 80 bytes, so 1,250,000 rounds give 100,000,000 bytes. Leaving
    // the block closes the file before timing starts.
    for (long i = 0; i < 100'000'000 / 80; ++i) out << line << '\n';
  }
  // The summed lengths give the loops a result that is used, so the compiler cannot drop them.
  long sink = 0;
  const double wc = seconds([&] { wcLines(path.string()); });
  ql::Fstr reader;
  reader.DosMode(true);
  const double scan = seconds([&] { reader.fstrOpen(path); });
  // Reads through the reader that the scan opened, so opening is not counted here; the two loops
  // below include theirs.
  const double getLine = seconds([&] {
    for (int32_t i = 0; i < reader.GlobStr(); ++i) sink += long(reader.GetLine(0).size());
  });
  const double plain = seconds([&] {
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) sink += long(line.size());
  });
  const double input = seconds([&] {
    int fd = ::open(path.c_str(), O_RDONLY);
    ql::LineInput lines(fd);
    for (std::string line; lines.next(line);) sink += long(line.size());
    ::close(fd);
  });
  fs::remove(path);
  std::printf("wc -l            %.3f s\nFstr scan        %.3f s  (%.2fx wc)\n", wc, scan, scan / wc);
  std::printf("std::getline     %.3f s\nGetLine(0)       %.3f s  (%.2fx)\nLineInput        %.3f s  (%.2fx)\n",
              plain, getLine, getLine / plain, input, input / plain);
  return sink == 0;
}
