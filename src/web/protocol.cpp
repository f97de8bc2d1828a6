#include "web/protocol.h"

namespace ql {

bool MessageBuffer::next(std::string& message) {
  std::size_t end = bytes_.find(EndMarker);
  if (end == std::string::npos) return false;
  message = bytes_.substr(0, end);
  bytes_.erase(0, end + EndMarker.size());
  return true;
}

Command parseCommand(TextView text) {
  Text upper = toUpper(text);
  if (upper == u"QUIT") return {Command::Quit, {}};
  if (upper.starts_with(u"PING")) return {Command::Ping, {}};
  if (!upper.starts_with(u"USER")) return {Command::Unknown, {}};
  Text user(text.substr(4));
  // A 0x06 from the second character on ends the name.
  if (std::size_t mark = user.find(u'\x06', 1); mark != Text::npos) user.resize(mark);
  return {Command::User, user};
}

}  // namespace ql
