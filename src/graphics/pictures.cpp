/*
 * Writes a window's drawing to a BMP, GIF or JPG file and loads picture files into it. The save
 * builtin and the save menu meet in savePicture, which has the whole file encoded in memory before
 * replacing anything on disk. GIF goes through giflib and needs a palette, exact where the colours
 * fit and quantized otherwise; Qt writes the other two. Loading takes a path from the arguments or
 * a dialog, decodes it, paints it over the form's image and marks that for repainting.
 */
#include "graphics/pictures.h"

#include <gif_lib.h>

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "core/convert.h"
#include "core/dispatch.h"
#include "graphics/surface.h"
#include "graphics/windows.h"
#include "gui/units.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "startup/control.h"

namespace ql {

namespace {

// giflib's output callback: UserData is the string given to EGifOpen. Returning fewer than n bytes
// would count as a write failure.
int appendBytes(GifFileType* gif, const GifByteType* data, int n) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), std::size_t(n));
  return n;
}

// Indices into an exact palette; false past 256 colours.
bool exactPalette(const QImage& image, std::vector<GifColorType>& palette, std::vector<GifByteType>& pixels) {
  std::unordered_map<QRgb, GifByteType> index;
  pixels.reserve(std::size_t(image.width()) * std::size_t(image.height()));
  for (int y = 0; y < image.height(); ++y) {
    // Reading the rows as QRgb requires a 32-bit format, which encodeGif's conversion provides.
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // The top byte is dropped so that it can't make two entries of one colour.
      QRgb c = row[x] & 0xFFFFFF;
      auto found = index.find(c);
      if (found == index.end()) {
        // The 257th different colour ends the attempt with both vectors partly filled, so the
        // caller clears them before trying the other way.
        if (palette.size() == 256) return false;
        // The palette's size before push_back is the new entry's index, at most 255, so it fits a
        // byte.
        found = index.emplace(c, GifByteType(palette.size())).first;
        palette.push_back({GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))});
      }
      pixels.push_back(found->second);
    }
  }
  return true;
}

// For pictures with more than 256 colours: splits the image into the three colour planes giflib
// expects and lets it choose the nearest palette it can.
bool quantizedPalette(const QImage& image, std::vector<GifColorType>& palette, std::vector<GifByteType>& pixels) {
  std::size_t n = std::size_t(image.width()) * std::size_t(image.height());
  std::vector<GifByteType> red(n), green(n), blue(n);
  for (int y = 0, i = 0; y < image.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x, ++i) {
      red[std::size_t(i)] = GifByteType(qRed(row[x]));
      green[std::size_t(i)] = GifByteType(qGreen(row[x]));
      blue[std::size_t(i)] = GifByteType(qBlue(row[x]));
    }
  }
  // Goes in as the room in palette and comes back as the number of entries used, to which the
  // palette is then cut.
  int size = 256;
  palette.resize(256);
  pixels.resize(n);
  if (GifQuantizeBuffer(unsigned(image.width()), unsigned(image.height()), &size, red.data(), green.data(),
                        blue.data(), pixels.data(), palette.data()) == GIF_ERROR)
    return false;
  palette.resize(std::size_t(size));
  return true;
}

void beep() { QApplication::beep(); }

}  // namespace

bool encodeGif(const QImage& source, std::string& bytes) {
  QImage image = source.convertToFormat(QImage::Format_RGB32);
  if (image.isNull() || image.width() == 0 || image.height() == 0) return false;
  std::vector<GifColorType> palette;
  std::vector<GifByteType> pixels;
  if (!exactPalette(image, palette, pixels)) {
    palette.clear();
    pixels.clear();
    if (!quantizedPalette(image, palette, pixels)) return false;
  }
  // A GIF colour table has a power of two entries, and at least two. Five colours need 3 bits and
  // are padded with black to 8; a single colour is counted as two and takes 1 bit.
  int bits = GifBitSize(int(std::max<std::size_t>(palette.size(), 2)));
  palette.resize(std::size_t(1) << bits, GifColorType{0, 0, 0});
  ColorMapObject* map = GifMakeMapObject(int(palette.size()), palette.data());
  int error = 0;
  std::string out;
  GifFileType* gif = EGifOpen(&out, appendBytes, &error);
  // The chain stops at the first failure, including a null gif or map, and ok then keeps the row
  // loop from starting.
  bool ok = gif && map && EGifPutScreenDesc(gif, image.width(), image.height(), bits, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < image.height(); ++y)
    ok = EGifPutLine(gif, pixels.data() + std::size_t(y) * std::size_t(image.width()), image.width()) == GIF_OK;
  // Closing also writes the end of the file and frees gif, so it must run after a failure too;
  // that is why ok stands last in the condition.
  if (gif) ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  // giflib made its own copy of the map for the screen description, so this one is released
  // whatever the outcome.
  GifFreeMapObject(map);
  // Moved only after closing, when the data is complete. On failure the caller's bytes stay as
  // they were.
  if (ok) bytes = std::move(out);
  return ok;
}

bool encodePicture(const QImage& image, PictureType type, std::string& bytes) {
  if (type == PictureType::Gif) return encodeGif(image, bytes);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  const char* format = type == PictureType::Bmp ? "BMP" : "JPG";
  if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, format)) return false;
  bytes.assign(data.constData(), std::size_t(data.size()));
  return true;
}

void savePicture(Machine& m, GraphForm& form, PictureType type, TextView path) {
  std::string bytes;
  // A failed encoding short-circuits before replaceFile, so the target isn't touched. Both
  // failures give the same message.
  if (!encodePicture(form.image, type, bytes) || !replaceFile(lispFilePath(m, path), bytes))
    m.host->message(u"Ошибка сохранение файла в поток");
}

void saveFromMenu(Machine& m, GraphForm& form) {
  Text name = m.host->chooseSaveFile(u"Файлы BMP|*.bmp|Файлы GIF|*.gif|Файлы JPG|*.jpg|",
                                     fromUtf8(homeFolder().string()), u"");
  if (name.empty()) return;
  m.host->waitPass(0);
  // The format follows the last three letters, in either case: "plan.gif" gives GIF. Names under
  // three characters are taken whole, since size() - 3 would wrap round and make substr throw.
  Text ending = toUpper(TextView(name).substr(name.size() < 3 ? 0 : name.size() - 3));
  if (ending == u"BMP") {
    savePicture(m, form, PictureType::Bmp, name);
    beep();
  } else if (ending == u"GIF") {
    savePicture(m, form, PictureType::Gif, name);
  } else if (ending == u"JPG") {
    savePicture(m, form, PictureType::Jpeg, name);
  } else {
    m.host->message(u"Формат не распознан");
  }
}

namespace {

Ref grwSavePic(Machine& m, Obj* args) {
  GraphForm* f = drawTarget(m, args, ArgCount(m, args) == 3, u"grwSavePic", u"grwSavePic");
  if (!f) return m.errState;
  int type = StrToInt(m, nameOf(argAt(args, 1)));
  Text path = Unquote(nameOf(argAt(args, 2)));
  // A number StrToInt refuses (beyond 16 bits) is no type either: nothing is written.
  if (m.errFlag || type < 0 || type > 2) return m.fail(u"grwSavePic: тип графического файла не распознан");
  // The cast depends on PictureType's numbering, so the range test above must stay in step with
  // the enumeration.
  savePicture(m, *f, PictureType(type), path);
  return first(args);
}

// A file GRWLOADPIC may read: an existing regular file, not hidden.
bool loadableFile(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code form reports an unreadable path as false instead of throwing. rfind with
  // position 0 can match only at the start, so ".x.bmp" is refused and "x.bmp" passes.
  return isWholePath(path) && std::filesystem::is_regular_file(path, error) && path.filename().string().rfind('.', 0) != 0;
}

Ref grwLoadPic(Machine& m, Obj* args) {
  GraphForm* f = drawTarget(m, args, ArgCount(m, args) == 3, u"grwLoadPic", u"grwLoadPic");
  if (!f) return m.errState;
  Obj* pathArg = argAt(args, 1);
  Obj* modeArg = argAt(args, 2);
  Text path;
  // Stays 1 when the file comes from the dialog, so such a picture is stretched whatever the third
  // argument says.
  int mode = 1;
  if (!m.isNil(pathArg)) {
    // Null and non-atoms are ruled out before asAtom reads the class bits.
    auto hasClass = [](Obj* o, uint32_t bit) { return o && o->isAtom() && (asAtom(o)->cls & bit); };
    if (m.isNil(modeArg)) return m.fail(u"grwLoadPic: опущен 3-й параметр");
    if (!hasClass(pathArg, Cls::String)) return m.fail(u"grwLoadPic: второй параметр должен быть строкой");
    if (!hasClass(modeArg, Cls::Fixed)) return m.fail(u"grwLoadPic: третий параметр должен иметь тип FIXED");
    path = Unquote(nameOf(pathArg));
    if (!loadableFile(programPath(path))) return m.fail(u"grwLoadPic: не найден файл " + path);
    mode = StrToInt(m, nameOf(modeArg));
  } else {
    path = m.host->chooseOpenFile(u"Файлы BMP|*.bmp|Файлы JPG/JPEG|*.jp*|Файлы GIF|*.gif",
                                  fromUtf8(homeFolder().string()), u"Выбирайте файл для загрузки");
    // A cancelled dialog answers nil and raises no error.
    if (path.empty()) return m.nil;
  }
  QImageReader reader(QString::fromStdString(programPath(path).string()));
  // The decoder is chosen by the file's content, so a wrong suffix doesn't prevent loading.
  reader.setDecideFormatFromContent(true);
  QImage picture = reader.read();
  if (picture.isNull()) return m.fail(u"grwLoadPic: файл " + path + u" - не рисунок");
  // Any mode but 0 stretches the picture to the drawing area without keeping its proportions: 100
  // x 100 fills all of 300 x 200. Mode 0 keeps its size, placed at the top left and cut at the
  // edges.
  if (mode != 0) picture = picture.scaled(f->image.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  {
    // The block ends the painter before the image is used again. Transparent parts of the picture
    // let the earlier drawing show through.
    QPainter p(&f->image);
    p.drawImage(0, 0, picture);
  }
  f->drawn(f->image.rect());
  return first(args);
}

const Binding pictureBindings[] = {
    {u"GRWSAVEPIC", grwSavePic, u"GRWSAVEPIC"},
    {u"GRWLOADPIC", grwLoadPic, u"GRWLOADPIC"},
};

}  // namespace

// extern gives the const span external linkage; without it the table could not be linked from
// other files.
extern const std::span<const Binding> graphicsPictureTable = pictureBindings;

}  // namespace ql
