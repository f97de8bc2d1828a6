/*
 * Saves and loads the picture of a 40 by 30 window W, through the Lisp commands GRWSAVEPIC and
 * GRWLOADPIC and through the window's save command, with the fixture's host answering for the file
 * dialogs. Each test works in its own temporary folder, which is removed at its end. Written files
 * are read back with Qt and judged by their content, since a name's ending need not match the
 * format.
 */
#include <QImageReader>
#include <filesystem>
#include <fstream>

#include "graphics/pictures.h"
#include "graphics_fixture.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

class PicturesTest : public GraphicsTest {
 protected:
  fs::path dir;
  PicturesTest() {
    std::string pattern = (fs::temp_directory_path() / "ql-pictures-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's, so it needs the string's own buffer.
    dir = mkdtemp(pattern.data());
    run("(GRWCREATE 'W 40 30 \"p\" &HFFFFFF)");
  }
  ~PicturesTest() override { fs::remove_all(dir); }
  std::string file(const std::string& name) { return (dir / name).string(); }
  std::string quoted(const std::string& name) { return "\"" + file(name) + "\""; }
  QImage read(const std::string& name) {
    QImageReader reader(QString::fromStdString(file(name)));
    reader.setDecideFormatFromContent(true);
    // One common pixel format lets a palette picture be compared with a window's image.
    return reader.read().convertToFormat(QImage::Format_RGB32);
  }
};

TEST_F(PicturesTest, TypesAndFormats) {
  // Types 0, 1 and 2 are BMP, GIF and JPEG; the three numbers tried here are refused before a file
  // is made.
  EXPECT_EQ(run("(GRWSAVEPIC 'W 3 " + quoted("a.bmp") + ")"),
            "error: grwSavePic: тип графического файла не распознан");
  EXPECT_EQ(run("(GRWSAVEPIC 'W -1 " + quoted("a.bmp") + ")"),
            "error: grwSavePic: тип графического файла не распознан");
  EXPECT_EQ(run("(GRWSAVEPIC 'W 99999 " + quoted("a.bmp") + ")"),
            "error: grwSavePic: тип графического файла не распознан");
  EXPECT_FALSE(fs::exists(file("a.bmp")));
  run("(GRWPSET 'W 3 4 &H12AB34)");
  // The type number decides the format, not the name: type 0 writes a BMP into a.gif.
  EXPECT_EQ(run("(GRWSAVEPIC 'W 0 " + quoted("a.gif") + ")"), "W");
  QImageReader bmp(QString::fromStdString(file("a.gif")));
  bmp.setDecideFormatFromContent(true);
  EXPECT_EQ(bmp.format(), "bmp");
  QImage back = read("a.gif");
  EXPECT_EQ(back.size(), QSize(40, 30));
  EXPECT_EQ(back.pixel(3, 4), qRgb(0x12, 0xAB, 0x34));
  EXPECT_EQ(run("(GRWSAVEPIC 'W 2 " + quoted("a.jpg") + ")"), "W");
  // JPEG loses detail, so only the size is compared.
  EXPECT_EQ(read("a.jpg").size(), QSize(40, 30));
}

TEST_F(PicturesTest, AGifReloadsPixelExactAndReplacesALongerFile) {
  // The old file is longer than the GIF, so leftover bytes would show in the size.
  std::ofstream(file("g.gif"), std::ios::binary) << std::string(100000, 'x');
  // Twenty colours and the white ground fit a GIF palette of 256, so nothing may be lost.
  for (int i = 0; i < 20; ++i)
    run("(GRWPSET 'W " + std::to_string(i) + " 1 &H" + (i % 2 ? "FF00" : "00FF") + std::to_string(10 + i) + ")");
  QImage drawn = form("W")->image.convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(run("(GRWSAVEPIC 'W 1 " + quoted("g.gif") + ")"), "W");
  EXPECT_LT(fs::file_size(file("g.gif")), 100000u);
  EXPECT_EQ(read("g.gif"), drawn);
  // More colours than a palette holds still make a picture of the same size.
  QImage many(300, 300, QImage::Format_RGB32);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) many.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
  std::string bytes;
  ASSERT_TRUE(encodeGif(many, bytes));
  QImage decoded = QImage::fromData(QByteArray(bytes.data(), qsizetype(bytes.size())), "GIF");
  EXPECT_EQ(decoded.size(), QSize(300, 300));
}

TEST_F(PicturesTest, LoadChecksAndModes) {
  const std::pair<std::string, std::string> cases[] = {
      {"(GRWLOADPIC 'W " + quoted("none.bmp") + " NIL)", "error: grwLoadPic: опущен 3-й параметр"},
      {"(GRWLOADPIC 'W 'SYM 0)", "error: grwLoadPic: второй параметр должен быть строкой"},
      {"(GRWLOADPIC 'W " + quoted("none.bmp") + " 1.5)",
       "error: grwLoadPic: третий параметр должен иметь тип FIXED"},
      {"(GRWLOADPIC 'W " + quoted("none.bmp") + " 0)", "error: grwLoadPic: не найден файл " + file("none.bmp")},
      {"(GRWLOADPIC 'W " + quoted(".hidden.bmp") + " 0)",
       "error: grwLoadPic: не найден файл " + file(".hidden.bmp")},
      {"(GRWLOADPIC 'W NIL 0)", "NIL"},
  };
  // This file does exist, yet loading it must report it as not found.
  std::ofstream(file(".hidden.bmp")) << "x";
  // In the last case NIL asks the file dialog, whose answer is still empty; the result is NIL, not
  // an error.
  for (const auto& [text, expected] : cases) EXPECT_EQ(run(text), expected) << text;
  std::ofstream(file("text.bmp")) << "no picture";
  EXPECT_EQ(run("(GRWLOADPIC 'W " + quoted("text.bmp") + " 0)"),
            "error: grwLoadPic: файл " + file("text.bmp") + " - не рисунок");
  QImage small(4, 2, QImage::Format_RGB32);
  small.fill(qRgb(255, 0, 0));
  small.save(QString::fromStdString(file("red.png")), "PNG");
  EXPECT_EQ(run("(GRWLOADPIC 'W " + quoted("red.png") + " 0)"), "W");
  // Mode 0 keeps the size of 4 by 2: 3,1 is its last pixel and 4,1 is still white. Mode 1
  // stretches the picture to the window's far corner 39,29.
  EXPECT_EQ(run("(GRWPOINT 'W 3 1)"), "&HFF0000");
  EXPECT_EQ(run("(GRWPOINT 'W 4 1)"), "&HFFFFFF");
  EXPECT_EQ(run("(GRWLOADPIC 'W " + quoted("red.png") + " 1)"), "W");
  EXPECT_EQ(run("(GRWPOINT 'W 39 29)"), "&HFF0000");
  // A file chosen in the dialog is stretched whatever the mode says.
  run("(GRWCLS 'W)");
  host.openAnswer = fromUtf8(file("red.png"));
  EXPECT_EQ(run("(GRWLOADPIC 'W NIL 0)"), "W");
  EXPECT_EQ(run("(GRWPOINT 'W 39 29)"), "&HFF0000");
}

// A NUL would cut the name the system sees: the picture of the cut name is
// neither replaced nor loaded.
TEST_F(PicturesTest, ANameCutByANulNamesNoFile) {
  QImage small(4, 2, QImage::Format_RGB32);
  small.fill(qRgb(255, 0, 0));
  small.save(QString::fromStdString(file("red.png")), "PNG");
  // N is red.png, a NUL, then .bmp. Had the save stopped at the NUL, red.png would now be 40 by 30
  // instead of 4 by 2.
  run("(SETQ N (STRCAT " + quoted("red.png") + " (STRCHR 0) \".bmp\"))");
  EXPECT_EQ(run("(GRWSAVEPIC 'W 0 N)"), "W");
  EXPECT_EQ(host.messages, std::vector<std::string>{"Ошибка сохранение файла в поток"});
  EXPECT_EQ(read("red.png").size(), QSize(4, 2));
  EXPECT_TRUE(run("(GRWLOADPIC 'W N 0)").starts_with("error: grwLoadPic: не найден файл "));
  EXPECT_EQ(run("(GRWPOINT 'W 0 0)"), "&HFFFFFF");
}

TEST_F(PicturesTest, SaveCommandByTheNamesEnding) {
  host.saveAnswer = fromUtf8(file("p.png"));
  saveFromMenu(m, *form("W"));
  EXPECT_EQ(host.messages, std::vector<std::string>{"Формат не распознан"});
  EXPECT_FALSE(fs::exists(file("p.png")));
  // The ending is matched without regard to case.
  host.saveAnswer = fromUtf8(file("p.Gif"));
  saveFromMenu(m, *form("W"));
  QImageReader gif(QString::fromStdString(file("p.Gif")));
  gif.setDecideFormatFromContent(true);
  EXPECT_EQ(gif.format(), "gif");
  host.saveAnswer = fromUtf8(file("missing/p.bmp"));
  saveFromMenu(m, *form("W"));
  // The earlier message is still in the list, so only the last is looked at.
  EXPECT_EQ(host.messages.back(), "Ошибка сохранение файла в поток");
}

}  // namespace
}  // namespace ql
