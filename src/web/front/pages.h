// The front end's HTML: the login page, the work page with its forms (each
// carrying the session's form token) and the worker's reply, and short
// messages. Everything that comes from outside is escaped.
#pragma once

#include <string>
#include <string_view>

namespace ql::front {

std::string escaped(std::string_view text);
// A message as an HTML paragraph.
std::string message(std::string_view text);

std::string loginPage(std::string_view note);
std::string workPage(std::string_view user, std::string_view token, std::string_view expr, std::string_view reply);

}  // namespace ql::front
