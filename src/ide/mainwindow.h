// The main window of the development environment: a toolbar across the
// top, the output box, a movable splitter, the input box and six status
// panels, laid out by the window's own pixel rules; its menus and popup;
// the commands of the frame and the toolbar with its view modes; the
// window's side of the read-eval-print cycle that runs in the input box,
// the input box's aids and READ's line; the switches, the dump viewer and
// the commands that evaluate Lisp calls.
#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <QTextCharFormat>
#include <array>
#include <memory>
#include <vector>

#include "core/machine.h"
#include "gui/statusbar.h"
#include "ide/history.h"

class QMenu;
class QToolBar;

namespace ql {

class AboutBox;
class AskStartDialog;
class AssocList;
class ConfigDialog;
class DebugWindow;
class EditorWindow;
class ObjectList;
class TemplatePicker;
class TextBox;

// A command of a menu or of the toolbar. It is enabled as the window's
// rules want, and only once the feature behind it exists.
struct Command {
  QAction* action = nullptr;
  bool wanted = true;
  bool built = false;
  void want(bool on);
  void flip() { want(!wanted); }
  bool enabled() const;
};

class MainWindow : public QMainWindow {
 public:
  explicit MainWindow(Machine& m);
  ~MainWindow() override;

  // ---- frame (mainwindow.cpp) ----
  void Activate();
  void PlaceSplitter();
  void ShowP(int mode);
  void appendOutput(TextView text);  // keeps the last SZOUT * 1024 characters
  Text outputText();
  void replaceOutput(TextView text);
  void styleBoxes(const BoxStyle& input, const BoxStyle& output);
  void clearOutputBox(const BoxStyle& output);  // CLS: one blank, restyled
  void revealOutput();
  void showJournalSwitch(bool on);
  void showDumpSwitch(bool on);
  void statusProgress(int32_t value);
  void endStatusProgress();
  void clearInput();
  void clearOutput(bool resetColour);
  void clearClipboard();
  void copySelection();
  void paste();
  void switchHScroll();
  void openHelp();
  void exitProgram();

  // ---- toolbar and view modes (toolbar.cpp) ----
  static constexpr int ButtonCount = 27;
  Command& button(int n) { return buttons_[n]; }
  void clickButton(int n);
  void ToggleViewMode(int mode);

  // ---- the cycle (cycle.cpp) ----
  void beginEvaluation();
  void breakEvaluation();
  void setBreakEnabled(bool on);  // menu item and button 18
  void dialogWaits(bool begins);  // the boxes draw while a dialog waits
  void RecallCommand();

  // ---- input aids (inputaids.cpp) ----
  void markBrackets();     // the Click of the input box
  void setTypingColour();  // the SelChange of the input box
  // READ's line over the input box; while it is shown, Enter on a line
  // whose brackets balance keeps the line for takeReadText.
  void showReadBox(bool shown);
  bool takeReadText(Text& text);

  // ---- switches and Lisp-text commands (commands.cpp) ----
  void switchEcho();
  void switchStatistics();
  void switchDump();
  void switchJournal();
  void showDumps();
  void openLispFile();
  void saveState();
  void garbageCollection();
  void makeExe();  // mnuMakeExe, button 22

  // ---- views, configuration and the boxes' looks (views.cpp) ----
  // Made at their first use: the first frame needs none of them.
  ObjectList& objectList();
  AssocList& assocList();
  ConfigDialog& configDialog();
  void showObjects();     // mnuObj, button 15
  void objectSelected();  // ObjList1's RowSelected
  void showVariables();   // mnuAsso, button 16
  void variableClicked(); // assoList1's CellClicked
  void showConfig();      // mnuConfig, button 23
  void openDesigner();    // mnuDesign, button 3
  void settingsInForce(const Settings& settings);
  void chooseBoxFont();   // the popup's commands, on popupBox
  void chooseBackColor();
  void chooseForeColor();

  // ---- the other windows (tools.cpp) ----
  void editorsInForce(const Settings& settings);  // part of settingsInForce
  void showEditor();
  void runExternalEditor();
  void insertPattern();
  void showAbout();
  EditorWindow& editor();            // made at its first use
  TemplatePicker& templatePicker();  // likewise
  DebugWindow& debugWindow();        // likewise
  void runDebugger();                // the Debugger command

  // Vertical layout, in pixels.
  int resTop = 0, resHeight = 0, splitGap = 0, inpHeight = 0, statGap = 0, statHeight = 0;
  std::array<int, 6> panelWidth{};
  int lastHeight = 0;  // the window's height after the last layout that fitted

  QWidget* frame = nullptr;  // the client area below the menu bar
  QToolBar* Toolbar1 = nullptr;
  TextBox* rtfRes = nullptr;
  QWidget* Picture1 = nullptr;  // the splitter bar
  TextBox* rtfInp = nullptr;
  StatusPanels* StatusBar1 = nullptr;
  TextBox* rtfRead = nullptr;    // READ's line, over the input box
  QWidget* Shape1 = nullptr;     // the frame around it
  TextBox* rtfTrace = nullptr;   // the dump viewer, over both boxes
  QMenu* mnuClip = nullptr;

  ObjectList* ObjList1 = nullptr;     // objectList() once made
  AssocList* assoList1 = nullptr;     // assocList() once made
  ConfigDialog* frmConfig = nullptr;  // configDialog() once made
  AskStartDialog* frmAskStart = nullptr;  // made at the first build, then only hidden
  QPixmap imgDel;                   // the variables view's delete mark
  bool flgFill = false;             // the object view moves its own current cell
  std::vector<Ref> assoBindings;    // the global-context element of each variable row
  Text inpFontName, resFontName;    // the boxes' fonts as configured or chosen

  TextBox* popupBox = nullptr;  // the box the popup was last opened on
  int copyBox = 0;              // 1 the output box, -1 the input box, 0 none yet
  bool inpHScroll = false, resHScroll = false;
  bool flgCmdFile = false;      // the command-line file was loaded
  QString columnWidths;         // the object list's column widths, "w1;w2;w3;"
  int32_t iForeColor = 0, oForeColor = 0;
  int32_t inpMouseX = 0, inpMouseY = 0;  // the last mouse point over the input box, twips
  Text readText;                         // READ's line once it was entered
  Text openFolder, saveFolder;           // where Open's and Save's dialogs start
  CmdHistory history;
  std::unique_ptr<EditorWindow> frmEdit;
  std::unique_ptr<TemplatePicker> frmAskPatt;
  std::unique_ptr<AboutBox> frmAbout;
  std::unique_ptr<DebugWindow> frmDebug;

  Command mnuOpen, mnuSave, mnuEditText, mnuIntEd, mnuExtEd, mnuDesign, mnuExit;
  Command mnuSCom, mnuClear, mnuClo, mnuCli, mnuOnOff, mnuEcho, mnuStat, mnuDump, mnuLog;
  Command mnuPattern, mnuShowA, mnuObj, mnuAsso, mnuShowDump;
  Command mnuWindow, mnuGC, mnuBreak, mnuDebug, mnuMakeExe, mnuConfig;
  Command mnuHelp, mnuAbout;
  Command mnuCopy, mnuPaste, mnuClearclip, mnuCi, mnuCo, mnuFont, mnuBackColor, mnuForeColor,
      mnuHScroll;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void createControls();
  void placeViews();
  void backToTheInput();
  bool unlinkBinding(Obj* element);
  void takeBoxLooks(Settings& s);
  void colourText(TextBox* box, int32_t colour, bool all);
  int32_t chooseBoxColour(TextView caption, int32_t start);
  void createMenus();
  void createToolbar();
  void Load();
  void layoutBoxes();
  void applyVertical();
  void splitterMove(QMouseEvent* e);
  void showPopup(TextBox* box, QPoint at, bool pasteAllowed, bool scrolled);
  void fitPanels();
  void writeOutput(TextView text);
  void flushOutput();  // the output waiting for the box goes in
  std::size_t outputCap() const;
  void capOutput();
  void showOutputEnd();
  QString switchLine() const;

  bool inputKeyPress(QKeyEvent* e);
  bool submitInput();
  void finishEvaluation();
  void freezeBoxes(bool frozen);
  bool outputDrawn() const { return !boxesFrozen_ || dialogWaits_ > 0; }

  bool pastePlain(const QKeyEvent* e);
  void inputMouseMove(QPoint at);
  bool readKeyPress(const QKeyEvent* e);

  bool openDumpFile(TextView name);
  void viewDumpFile();
  void evaluateCall(Ref call);
  void reportCommand(TextView arrow);
  void settleAfterCommand();

  static constexpr int ReadFrame = 5;  // the width of Shape1's border

  Machine& m_;
  std::array<Command, ButtonCount + 1> buttons_;  // 1-based; separators have no action
  QTextCharFormat outputFormat_;                  // the colour of new output
  Text pendingOutput_;  // output not yet in the box, which is not drawn meanwhile
  std::unique_ptr<clsProgBar> progress_;
  bool shown_ = false;
  bool cycleRunning_ = false;
  bool evaluated_ = false;
  bool boxesFrozen_ = false;  // by the cycle, for its evaluation
  int dialogWaits_ = 0;       // nested DLGSHOW waits, which thaw them
};

}  // namespace ql
