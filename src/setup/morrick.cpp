// morrick [PREFIX]: takes out the installation in PREFIX (the folder above
// its own bin/ when none is given).
#include "platform/paths.h"
#include "platform/registry.h"
#include "setup/components.h"
#include "setup/forms.h"
#include "setup/uninstaller.h"

int main(int argc, char** argv) {
  using namespace ql::setup;
  const auto prefix = argc > 1 ? prefixArgument(argv[1]) : ql::executableDir().parent_path();
  return runWithUi(argc, argv, "Morrick",
                   [&](SetupUi& ui) { return UninstallerMain(prefix, ql::RegistryStore::shared(), ui); });
}
