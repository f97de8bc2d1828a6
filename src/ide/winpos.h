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

// Places the window by the file, or centres it on the screen when there is
// no file; a saved place that does not fit the screen is not used.
void placeMainWindow(MainWindow& window);

void SaveWindowPos(const Machine& m, const MainWindow& window);

}  // namespace ql
