// The dialog designer's model, free of widgets: the dialog and its controls
// with their design Tags, the name counters, the tool, the selection, the
// object list and the event-code table with the code editor behind a small
// interface. The designer's windows show this model and report back to it;
// the design file and the program generator read and write it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/text.h"

namespace ql::design {

// 0 the dialog, 1..7 the control types of the run-time dialogs.
enum Type : int { Dialog, Label, TextBox, ListBox, ComboBox, Button, CheckBox, OptionButton };
inline bool isControlType(int type) { return type >= Label && type <= OptionButton; }

// Window-system colour values (red in the lowest byte; system colours have
// the top bit set).
inline constexpr int32_t ButtonFace = int32_t(0x8000000F), ButtonText = int32_t(0x80000012),
                         WindowText = int32_t(0x80000008), WindowBack = int32_t(0x80000005);

struct Font {
  Text name;
  double size = 8.25;  // points
  bool bold = false, italic = false, underline = false;
  bool operator==(const Font&) const = default;
};

// The template settings a new element of a family starts from.
Font surfaceFont();       // "Tahoma" 8.25 bold: labels, check and option buttons, buttons
Font comboFont();         // "MS Sans Serif" 8.25: the extended combo
Font comboPartnerFont();  // "Tahoma" 9.75 bold: the hidden plain combo that measures its height
Font templateFont(int type);
int32_t templateFore(int type);
int32_t templateBack(int type);

// The design name's prefix of a type ("_LBL_" ...), "" for the dialog.
Text namePrefix(int type);

// A placed control as the surface holds it.
struct Control {
  int type = Label;
  int index = 0;  // the element of its family: its counter's value at creation
  Text tag;       // the control Tag, ten ";"-ended fields
  double left = 0, top = 0, width = 0, height = 0;  // twips in the surface's client area
  Font font;
  int32_t fore = 0, back = 0;
  Text text;  // caption; a text box's text; a list's one item; a combo's display text
  int16_t alignment = 0;
  int16_t value = 0;  // a check box's 0..2; an option button's -1 selected, 0 not

  Text name() const;
};

struct DialogLook {
  Text tag;  // field 1: the dialog's name as the file and the program see it
  double width = 6705, height = 4020;  // outer size in twips
  Text caption = u"Form1";
  int32_t back = ButtonFace;
};

// The Tag's field n (1..11), empty past its end.
Text GetTagField(TextView tag, int n);
// Replaces field n (1..10) and rewrites the tag as exactly ten fields.
void SetTagField(Text& tag, TextView value, int n);

// The template the code editor shows for an owner's code: type "0" the
// dialog's prologue, "1".."7" the control's handler.
Text EventCodeTemplate(TextView owner, TextView type);

// The code editor as the model needs it. Whoever implements it calls
// Model::codeChanged whenever its text changes, the model's own changes too.
class CodeEditor {
 public:
  virtual ~CodeEditor() = default;
  virtual Text text() const = 0;
  virtual void setText(TextView text) = 0;
};

// What the toolbox does when the model reaches into it; the window fills them.
class Hooks {
 public:
  virtual ~Hooks() = default;
  // The object list's current entry changed (by the user or the program).
  virtual void currentEntryChanged() {}
  // A control was loaded and set up, or every control unloaded.
  virtual void controlLoaded(Control&) {}
  virtual void controlsUnloaded() {}
  // The grid's row tables are cleared.
  virtual void clearRowTables() {}
  // The properties switch is pressed and the mode follows it.
  virtual void propertiesMode() {}
};

struct CodeEntry {
  Text owner;  // "": a free entry
  Text code;
};

inline constexpr int CodeEntries = 100;

// The selected object: nothing, the dialog or a control (by type and index).
struct Selection {
  int type = -1;  // -1 nothing, 0 the dialog
  int index = 0;
  bool operator==(const Selection&) const = default;
};

class Model {
 public:
  DialogLook dialog;
  std::vector<Control> controls;  // in creation order
  std::array<int16_t, 8> counters{};  // by type 1..7
  int currentTool = 0;
  Selection selected;
  Text dlgName;
  std::array<CodeEntry, CodeEntries> codes;
  Text currentOwner;
  bool codeDirty = false;
  CodeEditor* editor = nullptr;
  Hooks* hooks = nullptr;

  // A new element of the type's family with the template's settings; its
  // counter goes up by one first and gives the index. Nothing for a type
  // outside 1..7 or a counter at its limit. Whoever sets it up then tells
  // the hooks.
  Control* loadControl(int type);
  Control* findControl(int type, int index);
  // The first control whose Tag field 1 equals the name ignoring case.
  Control* controlNamed(TextView name);
  // Unloads every control; the counters stay.
  void unloadControls();
  // Every entry free, no current owner, nothing pending.
  void resetCodeTable();

  // The object list: sorted ignoring case, with one current entry.
  const std::vector<Text>& objects() const { return objects_; }
  std::optional<Text> currentEntry() const;
  void addObject(TextView name);
  void removeObject(TextView name);
  void clearObjects();
  // Makes the first entry equal to the text current; the hook runs when the
  // current entry changes. False when no entry has that text.
  bool selectObject(TextView name);

  // The code editor's change notification.
  void codeChanged() { codeDirty = true; }
  void SaveCode();
  void LoadCode(TextView owner, TextView type);
  void ShowEventCode();
  // The first entry whose owner equals the name ignoring case, else nothing.
  CodeEntry* codeOf(TextView owner);

 private:
  std::vector<Text> objects_;
  int current_ = -1;
  CodeEntry* freeEntry();
};

}  // namespace ql::design
