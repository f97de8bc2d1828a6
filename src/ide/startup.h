// The start-up of the development environment once its window exists:
// the window is placed and shown, the interpreter initialised, the status
// panels refreshed and the file named on the command line loaded.
#pragma once

#include "ide/mainwindow.h"

namespace ql {

void Main(MainWindow& window, Machine& m, TextView commandLine);

// Loads a file as RDS does; a bare name lies in the home folder. The
// window then keeps its layout on activation.
void loadCommandFile(MainWindow& window, Machine& m, TextView name);

}  // namespace ql
