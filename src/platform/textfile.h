// Text files as the system reads and writes them: read whole and
// decoded (UTF-8, else Windows-1251), and written in UTF-8 through a
// temporary file in the same folder that is renamed over the old file, so
// a failed write never leaves half a file behind.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/text.h"

namespace ql {

// The decoded text of a regular file; false when it cannot be opened or
// read, or is no regular file (a FIFO would keep the reader waiting).
bool readTextFile(const std::filesystem::path& file, Text& text);

// Replaces the file's contents with the text, through a temporary file in
// its folder and a rename; the file keeps its permission bits (a new one
// gets 0644); with keepBackup the old file stays as NAME.bak.
// False, with the old file untouched and errno telling why, on failure.
bool replaceTextFile(const std::filesystem::path& file, TextView text, bool keepBackup = false);
// The same for bytes; the old file's permissions are kept.
bool replaceFile(const std::filesystem::path& file, std::string_view bytes, bool keepBackup = false);

}  // namespace ql
