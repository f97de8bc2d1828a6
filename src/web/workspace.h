// User workspaces: the folder "usr_" + user of each registered web user
// holds stored files "_NNNN.ext" and the listing "descript.ion", whose lines
// "NNNN.ext;shown name;length;DD/MM/YYYY HH:MM:SS;description" map the
// user's names to them. The web forms of WRS (save the state as a listed
// file) and RDS (load a listed file, or the library at start-up) work there.
#pragma once

#include <filesystem>
#include <span>

#include "platform/listing.h"
#include "web/webhost.h"

namespace ql {

extern const std::span<const Binding> workspaceTable;

}  // namespace ql
