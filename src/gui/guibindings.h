// The handler tables of the builtins that need windows (graphics windows,
// run-time dialogs, common dialogs): every host with windows offers them,
// and the dispatcher binds them after the engine's own; likewise the
// workspace-image records of those windows.
#pragma once

#include <span>

#include "core/builtin_types.h"
#include "startup/image.h"

namespace ql {

std::span<const std::span<const Binding>> guiBindings();

// The workspace-image records of the windows, dialogs and controls; nullptr
// for the engine's own sections.
const ImageSection* guiImageSection(ImageSectionKind kind);

}  // namespace ql
