// The pipe protocol between the web worker and its front end: a message is
// UTF-8 text followed by the end marker, three 0x06 bytes. A message that
// begins with 0x06 is a command (QUIT, PING, USER); any other is a request,
// the text of one Lisp expression.
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"

namespace ql {

inline constexpr std::string_view EndMarker = "\x06\x06\x06";

// What arrives on a pipe, cut into messages at every end marker: two
// messages in one read are two, a marker split across reads still ends one.
// A long message arrives in many reads: the search for its marker goes on
// from where the last one stopped, and taken messages leave the buffer only
// when it next grows, so each byte is searched and moved about once.
class MessageBuffer {
 public:
  void append(std::string_view bytes);
  // The next complete message, without its marker; false when none is.
  bool next(std::string& message);

 private:
  std::string bytes_;
  std::size_t start_ = 0;     // where the next message begins
  std::size_t searched_ = 0;  // no marker begins between start_ and here
};

// The message with its end marker, as one write sends it.
inline std::string framed(std::string_view text) { return std::string(text) + std::string(EndMarker); }

struct Command {
  enum Kind { Quit, Ping, User, Unknown } kind;
  Text user;  // User: the name after "USER"
};

// A command's text after its leading 0x06.
Command parseCommand(TextView text);

}  // namespace ql
