// morrick: takes out what tellisk installed into a prefix. The prefix must
// be a real folder holding share/quillane/setup.log; after the question the
// logged libraries and pellion are unregistered, the logged files removed
// (only relative paths below the prefix, never through a symlink), then the
// folders that became empty below lib/quillane and share/quillane, and the
// log. Nothing is removed recursively: files of the user's own stay, and so
// do the file associations.
#pragma once

#include <filesystem>

namespace ql {
class RegistryStore;
}

namespace ql::setup {

class SetupUi;

// The exit code: 0 when Quillane was removed or the user said No, 1 when
// nothing could be done or a file could not be removed.
int UninstallerMain(const std::filesystem::path& prefix, RegistryStore& store, SetupUi& ui);

}  // namespace ql::setup
