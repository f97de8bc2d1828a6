// What every fuzz harness shares: the fuzzer's bytes as bytes or as text,
// a scratch file for readers that take a file name, and a fresh machine
// whose builtins cannot reach beyond the scratch folder. Each harness
// defines LLVMFuzzerTestOneInput; libFuzzer or the replay main calls it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace ql::fuzz {

inline std::string_view bytesOf(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The bytes as a text file reads them: UTF-8, else Windows-1251.
Text textOf(const uint8_t* data, size_t size);

// This process's scratch folder: the home folder, the working folder and
// the place of the configuration and registry of everything it runs.
const std::filesystem::path& scratchFolder();

// Writes the bytes to the named file in the scratch folder.
std::filesystem::path scratchFile(std::string_view bytes, const char* name);

// The builtins an input must not reach: those that end the process, wait
// for a person, or touch files, processes, libraries, the registry or
// automation servers. A fault they cause is the input's doing.
bool outsideWorld(TextView name);

// A fresh machine without those builtins (or those `omits` names) and
// with a short evaluation time limit, so that a hang is one that ignores it.
std::unique_ptr<Machine> sandboxedMachine(Machine::NameFilter omits = outsideWorld);

}  // namespace ql::fuzz
