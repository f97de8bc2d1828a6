// Round trips to the automation server: 10^4 SEval of "(PLUS 1 2)", each
// followed by Get_Resp, from a client in this process to pellion, which is
// registered in a registry store and home of the run's own. Prints seconds.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/automation/classes.h"
#include "platform/process.h"

namespace au = ql::automation;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PELLION\n", argv[0]);
    return 2;
  }
  const auto scratch = std::filesystem::temp_directory_path() / ("ql-bench-pellion-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  setenv("QUILLANE_REGISTRY", (scratch / "registry.db").c_str(), 1);
  setenv("QUILLANE_HOME", scratch.c_str(), 1);
  int16_t code = -1;
  if (!ql::ShellAndWait(ql::fromUtf8(argv[1]), u"/RegServer", code, [] {}) || code != 0) return 1;
  double seconds = -1;
  {
    au::ObjectRef lisp;
    au::CallFailure failure;
    if (!au::createObject("Quillane.clsLisp", lisp, failure)) return 1;
    constexpr int Rounds = 10000;
    bool right = true;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Rounds; ++i) {
      au::Variant statement[] = {au::Variant::ofString("(PLUS 1 2)")}, result;
      lisp->invoke("SEval", au::Kind::Method, statement, result, failure);
      lisp->invoke("Get_Resp", au::Kind::Method, {}, result, failure);
      right = right && result.s == "3";
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!right) std::fprintf(stderr, "pellion: a result was not 3\n");
  }
  std::filesystem::remove_all(scratch);
  std::printf("%-24s %8.3f s\n", "pellion 10^4 SEval", seconds);
  return 0;
}
