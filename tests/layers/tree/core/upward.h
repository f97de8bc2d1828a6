// An upward include the layer check must name, beside two it must pass.
#include "platform/text.h"
#include "core/machine.h"
#include "ide/mainwindow.h"
