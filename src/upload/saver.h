// The upload saver: stores the file of an upload form's body in a user
// folder of the site and lists it in that folder's "descript.ion".
// The target must be "usr_<user>/<file>": an allowed user name whose folder
// exists and is no symbolic link, and a file name a user may give (no path
// parts, no stored or listing names). Every file is reached from the
// folder's descriptor without following links, and stored names are taken
// without replacing anything, so savers and the web worker may work on one
// folder at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace ql::upload {

// SaveData's results; any other result is a positive failure number (what
// was done before the failure stays done).
constexpr int32_t Stored = 0, Incomplete = -1, NotAnArray = -2;

int32_t saveData(std::span<const uint8_t> body, const std::filesystem::path& site);

}  // namespace ql::upload
