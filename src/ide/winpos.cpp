/*
 * Carries the main window's place and the object list's column widths from one session to the next
 * in a small text file. Reading turns the lines into seven numbers, checks the place against the
 * screens and converts twips to pixels; saving goes the other way. A value that cannot be read
 * counts as 0, so a missing file yields an empty rectangle and ends in centring.
 */
#include "ide/winpos.h"

#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <algorithm>
#include <charconv>
#include <fstream>

#include "gui/units.h"
#include "ide/mainwindow.h"
#include "ide/objectlist.h"
#include "platform/paths.h"

namespace ql {

namespace {

// from_chars takes a minus sign but neither leading blanks nor a plus, so both are stepped over
// first. It stops at the first non-digit: " 300;" gives 300. A blank line, a word or a number too
// large for 32 bits gives 0.
int32_t lineNumber(const std::string& line) {
  std::size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return 0;
  const char* first = line.data() + start;
  if (*first == '+') ++first;
  int32_t value = 0;
  auto [end, error] = std::from_chars(first, line.data() + line.size(), value);
  return error == std::errc() ? value : 0;
}

// A blank stands where a minus would: 120 is written as " 120 " and -5 as "-5 ". lineNumber reads
// both back.
std::string numberLine(int32_t v) {
  return (v >= 0 ? " " : "") + std::to_string(v) + " \n";
}

}  // namespace

std::filesystem::path windowPosPath() { return homeFolder() / "quillane.pos"; }

std::array<int32_t, 7> readWindowPos(const std::filesystem::path& file) {
  std::array<int32_t, 7> values{};
  std::ifstream in(file);
  std::string line;
  for (int32_t& v : values) {
    // A short file leaves the remaining values at their initial 0.
    if (!std::getline(in, line)) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    v = lineNumber(line);
  }
  return values;
}

std::string windowPosText(const QRect& twips, const QString& columnWidths) {
  std::string text = numberLine(twips.x()) + numberLine(twips.y()) + numberLine(twips.width()) +
                     numberLine(twips.height());
  QString widths = columnWidths.trimmed();
  if (widths.isEmpty()) return text;
  // Before the first ";", between the first and the second, after the second.
  QString first = widths.section(u';', 0, 0);
  // For "100;200;300;" the pieces are "100", "200" and "300;"; the last semicolon stays in the
  // file and lineNumber stops before it.
  QString rest = widths.section(u';', 1);
  QString second = rest.section(u';', 0, 0);
  QString third = rest.section(u';', 1);
  for (const QString& piece : {first, second, third}) text += " " + piece.toStdString() + "\n";
  return text;
}

namespace {

void centre(MainWindow& window, QSize screen) {
  window.move(std::abs(screen.width() - window.width()) / 2,
              std::abs(screen.height() - window.height()) / 2);
}

// A place is usable when at least 100 x 50 pixels of it lie on a screen.
bool onSomeScreen(const QRect& place) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  // The 100 x 50 pixels must lie on one screen; parts on two screens are not added together.
  return std::any_of(screens.begin(), screens.end(), [&](const QScreen* s) {
    QRect seen = place & s->geometry();
    return seen.width() >= 100 && seen.height() >= 50;
  });
}

}  // namespace

void placeMainWindow(MainWindow& window) {
  QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  auto v = readWindowPos(windowPosPath());
  int32_t left = std::max(v[0], 0), top = std::max(v[1], 0), width = v[2], height = v[3];
  bool fits = left <= toTwips(screen.width()) && height <= toTwips(screen.height()) &&
              width >= 0 && height >= 0;
  // No file, an empty or unreadable one, or a place off every screen: the
  // window's own place.
  QRect place(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
  // Four zeros pass the fits test, and it is the zero-sized rectangle that fails here.
  if (!fits || !onSomeScreen(place)) return centre(window, screen);
  window.move(place.topLeft());
  window.resize(place.size());
  // Unless all three widths are positive, the window keeps the text it has.
  if (v[4] > 0 && v[5] > 0 && v[6] > 0)
    window.columnWidths = QStringLiteral("%1;%2;%3;").arg(v[4]).arg(v[5]).arg(v[6]);
}

void SaveWindowPos(const Machine& m, const MainWindow& window) {
  if (!m.settings.szSav) return;
  QRect place(toTwips(window.x()), toTwips(window.y()), toTwips(window.width()),
              toTwips(window.height()));
  // QSaveFile replaces the old file only at commit, so a failed write leaves the previous place
  // intact.
  QSaveFile file(QString::fromStdString(windowPosPath().string()));
  if (!file.open(QIODevice::WriteOnly)) return;
  std::string text = windowPosText(place, window.columnWidths);
  file.write(text.data(), qint64(text.size()));
  file.commit();
}

}  // namespace ql
