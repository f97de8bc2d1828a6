// Picture files of graphics windows: the drawing written as BMP, GIF
// (giflib: the exact palette up to 256 colours, else a quantized one) or
// JPEG, each file replaced through a temporary file; pictures read by
// content and drawn into the window; the form's Save and Print commands.
#pragma once

#include <string>

#include "core/machine.h"
#include "graphics/graphform.h"

namespace ql {

enum class PictureType { Bmp = 0, Gif = 1, Jpeg = 2 };

// The image's bytes in a format; false when it cannot be encoded.
bool encodePicture(const QImage& image, PictureType type, std::string& bytes);
bool encodeGif(const QImage& image, std::string& bytes);

// Writes the drawing under `path` (through a temporary file and a rename);
// a failure shows "Ошибка сохранение файла в поток".
void savePicture(Machine& m, GraphForm& form, PictureType type, TextView path);

// The form's "Сохранить".
void saveFromMenu(Machine& m, GraphForm& form);

}  // namespace ql
