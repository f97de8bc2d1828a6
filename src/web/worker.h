// The web worker: its start-up (configuration with HTML messages, the count
// of workers serving the site, the machine with the web registry, the
// library, the start reply) and its loop, which waits on the read pipe,
// answers each request in order, obeys QUIT, PING and USER, and ends after
// two idle-watchdog ticks without data.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "web/protocol.h"
#include "web/request.h"
#include "web/webhost.h"

namespace ql {

// The start: settings, instance slot, version, RND, library. `report` gets
// the configuration messages and the banner, each followed by "\n"; false
// when more workers serve the site than INST allows (the banner then says
// "#ERROR#"). `slotFd` keeps the worker's instance slot while it runs.
bool InitLispWeb(Machine& m, Text& report, int& slotFd);

// The start reply's HTML.
Text startReply(TextView report);

// "ERROR=" + number + " " + description, for a failure nothing caught.
std::string errorReply(int number, TextView description);

class WebWorker {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  WebWorker(Machine& m, int readFd, int writeFd, std::chrono::milliseconds tick = std::chrono::seconds(60),
            Clock clock = [] { return std::chrono::steady_clock::now(); });
  // Writes one framed message.
  void send(std::string_view text);
  // Serves until QUIT, the watchdog or a request that failed unexpectedly;
  // the process's exit code.
  int serve();

 private:
  // False when the worker ends.
  bool handle(const std::string& message);

  Machine& m_;
  int read_, write_;
  std::chrono::milliseconds tick_;
  Clock clock_;
  MessageBuffer buffer_;
  KeptContexts kept_;
};

}  // namespace ql
