// The window-position file "quillane.pos" in the home folder: the main
// window's left, top, width and height in twips, one number a line, then
// the three pieces of the object list's column-widths text. Start-up
// places the window by it; EXIT rewrites it when SZSAV is on.
#pragma once

#include <QString>
#include <array>
#include <filesystem>
#include <string>

#include "core/machine.h"

class QRect;

namespace ql {

class MainWindow;

std::filesystem::path windowPosPath();

// The seven numbers in file order; a missing or unreadable line reads as 0.
std::array<int32_t, 7> readWindowPos(const std::filesystem::path& file);

// The file's text for a place in twips and the column-widths text.
std::string windowPosText(const QRect& twips, const QString& columnWidths);

// Places the window by the file. Without a file, or with a place that does
// not fit the screen or leaves less than 100 x 50 pixels of the window on
// every screen, the window is centred on the screen.
void placeMainWindow(MainWindow& window);

void SaveWindowPos(const Machine& m, const MainWindow& window);

}  // namespace ql
