// tellisk [PREFIX]: installs the tree around its own bin/ into PREFIX
// (~/.local when none is given).
#include "platform/paths.h"
#include "platform/registry.h"
#include "setup/components.h"
#include "setup/forms.h"
#include "setup/installer.h"

int main(int argc, char** argv) {
  using namespace ql::setup;
  const auto stage = ql::executableDir().parent_path();
  const auto prefix = argc > 1 ? prefixArgument(argv[1]) : ql::userHome() / ".local";
  return runWithUi(argc, argv, "Tellisk",
                   [&](SetupUi& ui) { return InstallerMain(stage, prefix, ql::RegistryStore::shared(), ui); });
}
