// Replays inputs through a harness without libFuzzer: each argument is a
// file or a folder of files, and each file is one input. Any fault aborts
// through the sanitizers; the exit code is 0 when every input ran. Like
// our programs, it evaluates on a thread with a large stack.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz.h"
#include "platform/stack.h"

namespace fs = std::filesystem;

static void replay(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::fprintf(stderr, "replay %s\n", file.c_str());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

static int replayAll(int argc, char** argv) {
  std::vector<fs::path> files;  // listed first: a harness may change the working folder
  for (int i = 1; i < argc; ++i) {
    const fs::path arg = fs::absolute(argv[i]);
    if (!fs::is_directory(arg)) files.push_back(arg);
    else
      for (const auto& entry : fs::directory_iterator(arg))
        if (entry.is_regular_file()) files.push_back(entry.path());
  }
  for (const fs::path& file : files) replay(file);
  std::fprintf(stderr, "%zu inputs replayed\n", files.size());
  return files.empty() ? 1 : 0;
}

int main(int argc, char** argv) { return ql::runOnLargeStack(replayAll, argc, argv); }
