// Folders side by side use neither each other.
#include "core/machine.h"
