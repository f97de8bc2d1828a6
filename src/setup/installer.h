// tellisk: installs the tree that `cmake --install` laid out (the stage:
// bin/, lib/quillane/ with the class libraries, share/quillane/) into a
// prefix. It tests that the registry store can be written, scans the
// registered classes, copies the files, registers the libraries that are
// not registered elsewhere and the engine server pellion, writes the file
// associations and the log PREFIX/share/quillane/setup.log, and at last
// starts the development environment when there is a display.
#pragma once

#include <filesystem>

namespace ql {
class RegistryStore;
}

namespace ql::setup {

class SetupUi;

// The programs copied from the stage's bin/.
extern const char* const Programs[8];

// The exit code: 0, or 1 after frmErr.
int InstallerMain(const std::filesystem::path& stage, const std::filesystem::path& prefix, RegistryStore& store,
                  SetupUi& ui);

// Copies a file through a temporary file in the target's folder (made when
// missing) and a rename; the copy has the source's permission bits. A
// symlink is not followed.
bool copyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace ql::setup
