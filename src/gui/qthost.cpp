#include "gui/qthost.h"

#include <QApplication>
#include <QColorDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QMessageBox>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <cstdio>

#include "gui/guibindings.h"
#include "gui/progress.h"
#include "gui/shell.h"
#include "gui/units.h"

namespace ql {

namespace {
const QString Title = QStringLiteral("Quillane");
}

// A pass over Qt's events costs as much as several evaluation steps; two
// hundred passes a second keep the windows and Break just as lively.
void QtHost::pump() {
  constexpr auto interval = std::chrono::milliseconds(5);
  auto now = std::chrono::steady_clock::now();
  if (now - lastPump_ < interval) return;
  lastPump_ = now;
  QCoreApplication::processEvents();
}

WaitPasses::WaitPasses() {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { wake(); });
}

WaitPasses::~WaitPasses() = default;

void WaitPasses::run(int ms) {
  if (depth_ == loops_.size()) loops_.push_back(std::make_unique<QEventLoop>());
  QEventLoop& loop = *loops_[depth_++];
  timer_.start(ms);
  loop.exec();  // at once when the application is quitting
  --depth_;
  timer_.stop();
  // The pass below lost its timer to this one: it ends too, and its
  // caller looks again at what it waits for.
  wake();
}

void WaitPasses::wake() {
  if (depth_ > 0) loops_[depth_ - 1]->quit();
}

void QtHost::waitPass(int ms) {
  QCoreApplication::processEvents();
  if (ms > 0) waits_.run(ms);
}

void QtHost::message(TextView text) {
  QMessageBox box(QMessageBox::NoIcon, Title, qs(text), QMessageBox::Ok, dialogOwner());
  box.exec();
}

Text QtHost::inputBox(TextView prompt) {
  bool accepted = false;
  QString answer = QInputDialog::getText(dialogOwner(), Title, qs(prompt), QLineEdit::Normal,
                                         QString(), &accepted);
  return accepted ? txt(answer) : Text();
}

Text QtHost::chooseFile(TextView filter, TextView folder, TextView title, bool save) {
  QFileDialog dialog(dialogOwner(), qs(title), qs(folder), qtFileFilter(filter));
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (!runChooser(dialog)) return {};
  QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? Text() : txt(chosen.front());
}

Text QtHost::chooseOpenFile(TextView filter, TextView folder, TextView title) {
  return chooseFile(filter, folder, title, false);
}

// The callers ask about overwriting themselves, as the system's own dialog
// did not.
Text QtHost::chooseSaveFile(TextView filter, TextView folder, TextView title) {
  return chooseFile(filter, folder, title, true);
}

bool QtHost::runChooser(QDialog& dialog) {
  if (!dialog.parentWidget()) {
    // The server's dialogs have no window to stay above: they stay above
    // all, set before they show, as changing a shown window's flags hides it.
    if (serverWindows()) dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    QTimer::singleShot(0, &dialog, [&dialog] {
      dialog.raise();
      dialog.activateWindow();
    });
  }
  return dialog.exec() == QDialog::Accepted;
}

std::optional<uint32_t> QtHost::chooseColor(TextView caption, std::optional<uint32_t> start) {
  QColorDialog dialog(dialogOwner());
  dialog.setWindowTitle(qs(caption));
  dialog.setCurrentColor(start ? QColor(QRgb(*start)) : lastColor_);
  if (!runChooser(dialog)) return {};
  lastColor_ = dialog.selectedColor();
  return uint32_t(lastColor_.rgb() & 0xFFFFFF);
}

namespace {

// The family's style that has the slant and is nearest in weight, the
// plainest (shortest name: "Book" before "Condensed") among equals. Without
// a style name the dialog matches none of the family's own ("Book",
// "Oblique") and selects a slanted one.
QString styleFor(const QFont& font) {
  QString best;
  int bestGap = 0;
  for (const QString& style : QFontDatabase::styles(font.family())) {
    QFont face = QFontDatabase::font(font.family(), style, 10);
    if (face.italic() != font.italic()) continue;
    int gap = std::abs(int(face.weight()) - int(font.weight()));
    if (best.isEmpty() || gap < bestGap || (gap == bestGap && style.size() < best.size()))
      best = style, bestGap = gap;
  }
  return best;
}

QFont startFont(const FontChoice& start) {
  QFont font(fontFamily(start.name));
  font.setPointSizeF(start.size);
  font.setBold(start.bold);
  font.setItalic(start.italic);
  font.setStyleName(styleFor(font));
  return font;
}

}  // namespace

std::optional<FontChoice> QtHost::chooseFont(TextView caption, const std::optional<FontChoice>& start) {
  QFontDialog dialog(dialogOwner());
  dialog.setWindowTitle(qs(caption));
  if (start) dialog.setCurrentFont(startFont(*start));
  else if (lastFont_) dialog.setCurrentFont(*lastFont_);
  if (!runChooser(dialog)) return {};
  QFont font = dialog.selectedFont();
  lastFont_ = font;
  FontChoice chosen{txt(font.family()), font.pointSizeF(), font.bold(), font.italic()};
  // The dialog offers whole sizes and shows a family by its substitute: a
  // font the user left as it was comes back as it was given.
  if (start) {
    QFont given = startFont(*start);
    if (font.family() == given.family()) chosen.name = start->name;
    if (chosen.name == start->name && font.pointSize() == given.pointSize() &&
        chosen.bold == start->bold && chosen.italic == start->italic)
      chosen.size = start->size;
  }
  return chosen;
}

void QtHost::armTimer(int32_t ms, std::function<void()> tick) {
  timer_.stop();
  QObject::disconnect(&timer_, nullptr, nullptr, nullptr);
  if (ms <= 0) return;
  QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
  timer_.start(ms);
}

void QtHost::showProgress(double percent, TextView label) {
  if (!progress_) progress_ = std::make_unique<ProgressWindow>();
  progress_->setProgress(percent, qs(label));
  progress_->showOnTop();
}

void QtHost::hideProgress() {
  if (!progress_) progress_ = std::make_unique<ProgressWindow>();
  progress_->hide();
}

QtHost::QtHost() = default;
QtHost::~QtHost() = default;

bool QtHost::askYesNo(TextView question) {
  QMessageBox box(QMessageBox::NoIcon, Title, qs(question), QMessageBox::Yes | QMessageBox::No,
                  dialogOwner());
  return box.exec() == QMessageBox::Yes;
}

Host::Answer QtHost::askYesNoCancel(TextView question) {
  QMessageBox box(QMessageBox::NoIcon, Title, qs(question),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, dialogOwner());
  switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
  }
}

void QtHost::setBusyPointer(bool busy) {
  if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}

std::span<const std::span<const Binding>> QtHost::extraBindings() const { return guiBindings(); }
const ImageSection* QtHost::imageSection(ImageSectionKind kind) const { return guiImageSection(kind); }

bool QtHost::applyWindowPlist(Machine& m, Obj* plist) {
  return plistAppliers.window && plistAppliers.window(m, plist);
}

bool QtHost::applyDialogPlist(Obj* plist) {
  return machine() && plistAppliers.dialog && plistAppliers.dialog(*machine(), plist);
}

bool QtHost::applyControlPlist(Obj* plist, Atom* control) {
  return machine() && plistAppliers.control && plistAppliers.control(*machine(), plist, control);
}

QWidget* QtHost::dialogOwner() const { return QApplication::activeWindow(); }

// A description that shows its pattern already, as "Файлы LISP(*.lsp)",
// loses it, so that Qt's " (pattern)" does not show it twice.
QString qtFileFilter(TextView filter) {
  QStringList parts = qs(filter).split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& pattern = parts[i + 1];
    QString description = parts[i];
    if (description.endsWith(u'(' + pattern + u')')) description.chop(pattern.size() + 2);
    filters << description.trimmed() + QStringLiteral(" (") + QString(pattern).replace(u';', u' ') + u')';
  }
  return filters.join(QStringLiteral(";;"));
}

// The measures programs ask for most, from the primary screen and the
// style; every other index answers 0.
int32_t QtHost::systemMetric(int32_t index) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QStyle* style = QApplication::style();
  if (!screen || !style) return 0;
  const QRect whole = screen->geometry(), free = screen->availableGeometry();
  const QRect virtualArea = screen->virtualGeometry();
  switch (index) {
    case 0: return whole.width();                                        // screen width
    case 1: return whole.height();                                       // screen height
    case 2: return style->pixelMetric(QStyle::PM_ScrollBarExtent);       // vertical scroll bar width
    case 3: return style->pixelMetric(QStyle::PM_ScrollBarExtent);       // horizontal scroll bar height
    case 4: return style->pixelMetric(QStyle::PM_TitleBarHeight);        // caption height
    case 5:
    case 6: return style->pixelMetric(QStyle::PM_DefaultFrameWidth);     // border
    case 11:
    case 12: return style->pixelMetric(QStyle::PM_LargeIconSize);        // icon
    case 15: return style->pixelMetric(QStyle::PM_MenuBarItemSpacing) + QFontMetrics(QApplication::font()).height();  // menu bar
    case 16: return free.width();                                        // full-screen client area
    case 17: return free.height() - style->pixelMetric(QStyle::PM_TitleBarHeight);
    case 19: return 1;                                                   // a mouse is present
    case 32:
    case 33: return style->pixelMetric(QStyle::PM_DefaultFrameWidth);    // sizing frame
    case 43: return 3;                                                   // mouse buttons
    case 49:
    case 50: return style->pixelMetric(QStyle::PM_SmallIconSize);        // small icon
    case 61: return free.width();                                        // maximised window
    case 62: return free.height();
    case 78: return virtualArea.width();                                 // virtual screen
    case 79: return virtualArea.height();
    case 80: return int32_t(QGuiApplication::screens().size());          // monitors
    default: return 0;
  }
}

int32_t QtHost::shellOpen(TextView target) { return ShellOpen(target); }

std::vector<int64_t> QtHost::topLevelWindows() {
  std::vector<int64_t> ids;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) ids.push_back(int64_t(w->winId()));
  return ids;
}

void loadQtTranslations() {
  auto* qtTexts = new QTranslator(qApp);
  if (qtTexts->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qtTexts);
}

void silenceQtMessages() {
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  });
}

}  // namespace ql
