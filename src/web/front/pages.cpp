/*
 * Builds the front end's HTML pages as strings, keeping no state. Both pages wrap their forms in
 * one common frame. Values such as the user, token and expression are escaped on the way in, while
 * the note and the reply are inserted as HTML, so callers must pass plain text through message()
 * or escaped() first.
 */
#include "web/front/pages.h"

namespace ql::front {

namespace {

std::string document(std::string_view body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Quillane</title></head><body>\n"
         "<h2>Quillane: вычисления в сети</h2>\n" + std::string(body) + "\n</body></html>\n";
}

// Hidden in each form of the work page, since every POST from it is refused without the session's
// token.
std::string tokenField(std::string_view token) {
  return "<input type=\"hidden\" name=\"token\" value=\"" + escaped(token) + "\">\n";
}

}  // namespace

// One pass over the input, so the "&" of a replacement is not escaped again: a<b gives a&lt;b.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string message(std::string_view text) { return "<p>" + escaped(text) + "</p>"; }

std::string loginPage(std::string_view note) {
  return document(std::string(note) +
                  "<form method=\"post\" action=\"/login\">\n"
                  "<p>Пользователь: <input name=\"user\"></p>\n"
                  "<p>Пароль: <input type=\"password\" name=\"password\"></p>\n"
                  "<p><input type=\"submit\" value=\"Войти\"></p>\n</form>");
}

// The expression returns to its text area for editing, and the target starts with the user's own
// folder: "ann" gives "usr_ann/".
std::string workPage(std::string_view user, std::string_view token, std::string_view expr, std::string_view reply) {
  return document("<form method=\"post\" action=\"/logout\">\n<p>Пользователь: " + escaped(user) + " " +
                  tokenField(token) + "<input type=\"submit\" value=\"Выйти\"></p>\n</form>\n"
                  "<form method=\"post\" action=\"/\">\n" + tokenField(token) +
                  "<p>Выражение:<br><textarea name=\"expr\" rows=\"8\" cols=\"80\">" + escaped(expr) +
                  "</textarea></p>\n<p><input type=\"submit\" value=\"Вычислить\"></p>\n</form>\n"
                  "<form method=\"post\" action=\"/upload\" enctype=\"multipart/form-data\">\n" + tokenField(token) +
                  "<p>Описание: <input name=\"descri\"></p>\n"
                  "<p>Куда: <input name=\"target\" value=\"usr_" + escaped(user) + "/\"></p>\n"
                  "<p>Файл: <input type=\"file\" name=\"file\"></p>\n"
                  "<p><input type=\"submit\" value=\"Загрузить\"></p>\n</form>\n" + std::string(reply));
}

}  // namespace ql::front
