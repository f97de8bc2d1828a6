/*
 * Turns the designer's model into the text of a Lisp program that shows the dialog. dialogProgram
 * goes through the model once and appends to one string in the order the program will run: the
 * dialog, its controls, the entries of the code table, the closing show call. An entry it cannot
 * attach is noted in leftOut and does not stop the rest. GenerateDialogProgram adds the question
 * about the file, the writing and the messages around it.
 */
#include "designer/program.h"

#include <vector>

#include "designer/designfile.h"
#include "designer/numbers.h"

namespace ql::design {

namespace {

const Text Indent = u"      ";

// A Lisp string: an inner double quote is doubled.
Text lispString(TextView t) {
  Text s = u"\"";
  for (char16_t c : t) {
    if (c == u'"') s += u'"';
    s += c;
  }
  return s + u'"';
}

// The type is used as an index unchecked, so it must be within 0..7.
Text typeSymbol(int type) {
  static const char16_t* const symbols[] = {u"",        u"_LABEL", u"_TEXT",  u"_LIST",
                                            u"_COMBO",  u"_BUTTON", u"_CHECK", u"_OPTION"};
  return symbols[type];
}

// The size is written differently by type: 8.25 gives "8.25" for a label, button, check box or
// option button, but "8" for a text box, list or combo.
Text fontSize(const Control& c) {
  switch (c.type) {
    case Label:
    case Button: return singleSize(c.font.size);
    case CheckBox:
    case OptionButton: return fractionSize(c.font.size);
    default: return wholeSize(c.font.size);
  }
}

Text flag(bool b) { return b ? u"1" : u"0"; }
Text hex(int32_t v) { return u"&H" + hexDigits(v); }

Text controlLines(TextView dialog, const Control& c) {
  Text name = c.name();
  Text line = Indent + u"(dlgAddControl '" + Text(dialog) + u" '" + name + u' ' + typeSymbol(c.type);
  for (double twips : {c.left, c.top, c.width, c.height}) line += u' ' + decimal(pixelsOf(twips));
  line += u" '(" + lispString(c.font.name) + u' ' + fontSize(c) + u' ' + flag(c.font.bold) + u' ' +
          flag(c.font.italic) + u' ' + flag(c.font.underline) + u')';
  Text colors = u' ' + hex(SwapRedBlue(c.fore)) + u' ' + hex(SwapRedBlue(c.back));
  // The tail of the call depends on the type: a list or combo gets its colours only, a button its
  // caption only, the others text, alignment and colours.
  switch (c.type) {
    case ListBox:
    case ComboBox: line += colors; break;
    case Button: line += u' ' + lispString(c.text); break;
    default: line += u' ' + lispString(c.text) + u' ' + decimal(c.alignment) + colors;
  }
  line += u")\n";
  Text icon = GetTagField(c.tag, 3);
  if (c.type == Button && !icon.empty()) line += Indent + u"(dlgPutPicture '" + name + u' ' + icon + u")\n";
  return line;
}

// The entry's code, each line behind six blanks, runs of blank lines as one.
Text codeLines(TextView code) {
  Text out;
  bool lastBlank = false;
  size_t start = 0;
  // The <= also takes the empty line behind a closing newline, and an empty text gives one empty
  // line. Once end reaches the size, start goes one past it and the loop ends.
  while (start <= code.size()) {
    size_t end = code.find(u'\n', start);
    if (end == TextView::npos) end = code.size();
    TextView line = code.substr(start, end - start);
    bool blank = line.find_first_not_of(u' ') == TextView::npos;
    if (!(blank && lastBlank)) out += (line.empty() ? Text() : Indent + Text(line)) + u'\n';
    lastBlank = blank;
    start = end + 1;
  }
  return out;
}

// The handler's name after the first "defun", with the blank that ends it;
// else why the entry has none.
struct HandlerName {
  Text name;
  const char16_t* fault = nullptr;
};

HandlerName handlerName(TextView code) {
  size_t p = toLower(code).find(u"defun");
  if (p == Text::npos) return {{}, u"в коде нет DEFUN"};
  // Skips the five letters of "defun" and one separator. In "(defun _BUT_1_Click  Nil" p is 1,
  // start 7 and q 19, so the name comes out as "_BUT_1_Click" with one blank behind it.
  size_t start = p + 6;
  size_t q = code.find(u' ', start);
  // The length test must come before code[start], since the text may end right after DEFUN.
  if (q == start || start >= code.size() || code[start] == u'\n') return {{}, u"после DEFUN нет имени процедуры"};
  TextView name = q == TextView::npos ? TextView() : code.substr(start, q - start + 1);
  if (name.empty() || name.find_first_of(u"\n\r") != TextView::npos)
    return {{}, u"в строке DEFUN за именем процедуры нет пробела"};
  return {Text(name)};
}

Text handlerLines(TextView owner, TextView fn) {
  return u"\n" + Indent + u"//\n" + Indent + u"//   Назначение процедуры-события " + Text(fn) + u" контролу " +
         Text(owner) + u'\n' + Indent + u"//\n\n" + Indent + u"(dlgSetEvent '" + Text(owner) + u" '" + Text(fn) +
         u")\n\n";
}

}  // namespace

Text dialogProgram(const Model& model, std::vector<Text>* leftOut) {
  Text d = GetTagField(model.dialog.tag, 1);
  Text p = u"\n//\n//  Программа отображения диалога " + d + u"\n//\n\n(prog nil\n\n" + Indent + u"(try (dlgDestroy '" +
           d + u") except Nil)\n\n\n" + Indent + u"(dlgCreate '" + d + u' ' + decimal(pixelsOf(model.dialog.width)) +
           u' ' + decimal(pixelsOf(model.dialog.height)) + u' ' + lispString(model.dialog.caption) + u' ' +
           hex(model.dialog.back) + u")\n";
  for (const Control& c : model.controls)
    if (!c.tag.empty()) p += u'\n' + controlLines(d, c);
  p += u'\n';
  for (size_t k = 0; k < model.codes.size(); ++k) {
    const CodeEntry& e = model.codes[k];
    if (e.owner.empty()) continue;
    // Entry 0 is written as plain code without looking for a DEFUN. The later ones need a handler
    // name, which handlerLines attaches to their owner with dlgSetEvent.
    if (k == 0) {
      p += codeLines(e.code) + u'\n';
    } else if (HandlerName fn = handlerName(e.code); !fn.fault) {
      p += codeLines(e.code) + handlerLines(e.owner, fn.name);
    } else if (leftOut) {
      leftOut->push_back(u"Обработчик события контрола " + e.owner + u" не включен в программу: " + fn.fault + u".");
    }
  }
  return p + u'\n' + Indent + u"//\n" + Indent + u"//   Отображение диалога " + d + u'\n' + Indent + u"//\n\n" +
         Indent + u"(dlgShow '" + d + u")\n)\n";
}

void GenerateDialogProgram(const Model& model, Host& host, TextView path) {
  if (!mayReplace(host, path)) return;
  std::vector<Text> leftOut;
  Text program = dialogProgram(model, &leftOut);
  // A failed write ends the command here, so the success message below appears only for a written
  // file.
  if (!writeOrReport(host, path, program)) return;
  if (!leftOut.empty()) {
    // The handlers left out share one message, a line for each, shown ahead of the success
    // message.
    Text report = leftOut.front();
    for (size_t i = 1; i < leftOut.size(); ++i) report += u'\n' + leftOut[i];
    host.message(report);
  }
  host.message(u"Программный код сгенерирован!");
}

}  // namespace ql::design
