#include "web/protocol.h"

#include <algorithm>

namespace ql {

void MessageBuffer::append(std::string_view bytes) {
  bytes_.erase(0, start_);
  searched_ -= start_;
  start_ = 0;
  bytes_.append(bytes);
}

bool MessageBuffer::next(std::string& message) {
  const std::size_t end = bytes_.find(EndMarker, searched_);
  if (end == std::string::npos) {
    // The last bytes may begin a marker that the next read completes.
    const std::size_t tail = std::min(bytes_.size(), EndMarker.size() - 1);
    searched_ = std::max(start_, bytes_.size() - tail);
    return false;
  }
  message = bytes_.substr(start_, end - start_);
  start_ = searched_ = end + EndMarker.size();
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
