/*
 * Checks how a drawing is laid out on a page, and runs a window's print command down to the PDF
 * file it writes. The printer choice is a modal dialog, so a helper queues the answer before it
 * starts the command; the name of the PDF comes from the host's save dialog.
 */
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "graphics/printing.h"
#include "graphics_fixture.h"
#include "gui/printerchoice.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

TEST(PrintPage, TheDrawingFillsThePageInsideAFivePercentMargin) {
  QImage drawing(10, 10, QImage::Format_RGB32);
  drawing.fill(Qt::red);
  QImage page(200, 100, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter p(&page);
    paintOnPage(p, drawing, page.size());
  }
  const QRgb red = qRgb(255, 0, 0), white = qRgb(255, 255, 255);
  // The margins are 10 of 200 columns and 5 of 100 rows, so red covers 10 to 189 and 5 to 94; the
  // square drawing is stretched, not kept in proportion. Each pair of points lies on both sides of
  // one edge.
  const struct {
    int x, y;
    QRgb expected;
  } cases[] = {{9, 50, white}, {10, 50, red}, {189, 50, red}, {190, 50, white},
               {100, 4, white}, {100, 5, red}, {100, 94, red}, {100, 95, white}};
  for (const auto& c : cases) EXPECT_EQ(page.pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
}

class PrintCommandTest : public GraphicsTest {
 protected:
  fs::path dir;
  PrintCommandTest() {
    std::string pattern = (fs::temp_directory_path() / "ql-print-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    run("(GRWCREATE 'W 40 30 \"p\" &HFFFFFF)");
  }
  ~PrintCommandTest() override { fs::remove_all(dir); }

  // Runs the print command, answering the printer choice with the list
  // entry `pick` (-1: "Закрыть"); returns the names the list offered.
  QStringList printPicking(int pick) {
    QStringList offered;
    // The timer fires inside the dialog's own event loop, while printFromMenu below is still
    // waiting; set after that call it would come too late.
    QTimer::singleShot(0, [&] {
      auto* ask = dynamic_cast<AskPrinter*>(QApplication::activeModalWidget());
      ASSERT_NE(ask, nullptr);
      for (int i = 0; i < ask->Combo1->count(); ++i) offered << ask->Combo1->itemText(i);
      if (pick < 0) {
        ask->Command2->click();
      } else {
        ask->Combo1->setCurrentIndex(pick);
        ask->Command1->click();
      }
    });
    printFromMenu(m, *form("W"));
    return offered;
  }
};

TEST_F(PrintCommandTest, ThePdfEntryWritesOnePage) {
  std::string pdf = (dir / "w.pdf").string();
  host.saveAnswer = fromUtf8(pdf);
  run("(GRWFRECT 'W 0 0 39 29 &H0000FF)");
  // Closing the dialog first tells how many entries there are, as the number of printers differs
  // between systems; the PDF entry is the last.
  QStringList offered = printPicking(-1);
  EXPECT_FALSE(fs::exists(pdf));
  ASSERT_FALSE(offered.isEmpty());
  EXPECT_EQ(offered.last(), QStringLiteral("Файл PDF"));
  offered = printPicking(int(offered.size()) - 1);
  ASSERT_TRUE(fs::exists(pdf));
  std::stringstream bytes;
  bytes << std::ifstream(pdf, std::ios::binary).rdbuf();
  EXPECT_EQ(bytes.str().rfind("%PDF", 0), 0u);
  EXPECT_NE(bytes.str().find("/Count 1"), std::string::npos);
  EXPECT_TRUE(form("W")->mnuPrint->isEnabled());
}

TEST_F(PrintCommandTest, ThePdfEntryWithoutAFileNameWritesNothing) {
  // An empty name counts as giving up: no file and no message.
  host.saveAnswer.clear();
  QStringList offered = printPicking(-1);
  printPicking(int(offered.size()) - 1);
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace ql
