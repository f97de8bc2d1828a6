/*
 * Carries the worker from start to end. InitLispWeb claims an instance slot and prepares the
 * machine; serve then waits on the request pipe, cuts what arrives into messages and passes them
 * in order to handle, which evaluates a request or obeys a command. A false from handle ends serve
 * with 0, and so do two ticks of silence. The contexts are copied after the reply has been sent,
 * so the front end does not wait for that work.
 */
#include "web/worker.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <new>
#include <system_error>

#include "core/atoms.h"
#include "core/eval.h"
#include "core/memguard.h"
#include "numeric/math.h"
#include "platform/failures.h"
#include "platform/paths.h"
#include "platform/username.h"
#include "startup/config.h"
#include "startup/version.h"
#include "web/request.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

// One lock file for each of the INST slots in the site's folder: a worker
// holds one while it lives, so workers of other sites never count.
int takeInstanceSlot(int slots, bool& counted) {
  // Tells the two failures apart: false when no lock file could be opened, or slots is 0, and true
  // once one was. With two slots, both held, the result is -1 and counted is true.
  counted = false;
  for (int i = 1; i <= slots; ++i) {
    fs::path lock = homeFolder() / (".varnex-" + std::to_string(i) + ".lock");
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    counted = true;
    // Does not wait for a held lock. The lock lasts as long as the returned descriptor stays open
    // and ends with the process, even after a crash, so a lock file left behind blocks nobody.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    ::close(fd);
  }
  return -1;
}

void loadWebLibrary(Machine& m) {
  WebHost& host = webHost(m);
  const Text& lib = m.settings.lib;
  std::error_code ignored;
  // A library that is not set or not a regular file is skipped without a word; the error code
  // keeps the test from throwing.
  if (lib.empty() || !fs::is_regular_file(toUtf8(lib), ignored)) return;
  m.clearFlags();
  host.libraryLoad = true;
  m.topExpr = m.cons(MakeAtom(m, u"RDS"), m.cons(MakeString(m, lib), nullptr).get());
  guardedEval(m, m.topExpr.get());
  host.libraryLoad = false;
  m.topExpr = nullptr;
  // Whatever the library raised or printed is dropped here, so that none of it shows in the first
  // reply.
  m.clearFlags();
  m.noteText.clear();
  m.pendingOutput.clear();
  host.output.clear();
}

}  // namespace

bool InitLispWeb(Machine& m, Text& report, int& slotFd) {
  loadConfig(configFilePath(), Web, m.settings,
             [&report](TextView text) { report += u"<font color=red>" + Text(text) + u"\n"; });
  m.settings.lib = libraryPath(m.settings.lib);
  bool counted = false;
  slotFd = takeInstanceSlot(m.settings.inst, counted);
  if (!counted) {
    webHost(m).message(u"Внутренняя ошибка (CreateToolhelp32Snapshot)");
    std::exit(1);
  }
  bool ready = slotFd >= 0;
  report += ready ? u"<font color=navy>WEB-компонента Quillane готова к работе\n" : u"<font color=Red>#ERROR#\n";
  // main still sends the report, then ends without serving.
  if (!ready) return false;
  m.createSystemAtoms();  // binds the web forms of the host
  m.iterInFile = false;   // a request reads no file of the server
  m.timeLimitNote = u"Допустимое время вычисления истекло";
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  seedRnd(m, tm.tm_sec);
  assign(m.ver->value, MakeString(m, versionText()));
  loadWebLibrary(m);
  return true;
}

// The report goes in unescaped because it carries its own font tags.
Text startReply(TextView report) {
  Text html = u"<table style=\"width:728px;\"><tr><td style=\"font-size:14px;font-family:monospace;font-weight:700;\">";
  for (char16_t c : report) {
    if (c == u'\n') html += u"<br>";
    else html.push_back(c);
  }
  return html + u"</td></tr></table>";
}

std::string errorReply(int number, TextView description) {
  return "ERROR=" + std::to_string(number) + " " + toUtf8(description);
}

WebWorker::WebWorker(Machine& m, int readFd, int writeFd, std::chrono::milliseconds tick, Clock clock)
    : m_(m), read_(readFd), write_(writeFd), tick_(tick), clock_(std::move(clock)) {}

void WebWorker::send(std::string_view text) {
  std::string bytes = framed(text);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A pipe may take only part of a long reply, so the rest is sent from done on. main ignores
    // SIGPIPE, so a closed pipe ends in the return below instead of killing the worker.
    ssize_t n = ::write(write_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a reply that cannot be written is lost
    done += std::size_t(n);
  }
}

bool WebWorker::handle(const std::string& message) {
  // An empty message counts as a request too; its reply is empty and nothing is sent.
  if (message.empty() || message[0] != '\x06') {
    Text reply;
    try {
      reply = WebExecRequest(m_, fromUtf8(message), kept_);
    } catch (const std::bad_alloc&) {
      send(errorReply(Failure::OutOfMemory, failureDescription(Failure::OutOfMemory)));
      return false;
    } catch (const std::system_error& e) {
      int number = failureNumber(e.code().value());
      send(errorReply(number, failureDescription(number)));
      return false;
    }
    if (!reply.empty()) send(toUtf8(reply));
    KeepContexts(m_, kept_);
    m_.heap.giveBackEmpty();  // after the copy the next request may roll back to
    return true;
  }
  Command command = parseCommand(fromUtf8(message.substr(1)));
  if (command.kind == Command::Quit) return false;
  // An invalid name clears the current user instead of keeping the former one. PING and unknown
  // commands change nothing and get no reply.
  if (command.kind == Command::User)
    webHost(m_).currentUser = isValidUserName(command.user) ? command.user : Text();
  return true;
}

int WebWorker::serve() {
  using namespace std::chrono;
  int idleTicks = 0;
  auto period = clock_();
  bool readable = true;
  for (;;) {
    auto wait = duration_cast<milliseconds>(period + tick_ - clock_()).count();
    // poll skips an entry whose descriptor is negative, so once the pipe has ended it just sleeps
    // until the tick instead of reporting the hang-up again and again.
    pollfd p{readable ? read_ : -1, POLLIN, 0};
    int n = ::poll(&p, 1, int(std::max<long long>(wait, 0)));
    if (n < 0 && errno != EINTR) return 1;
    if (n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
      char bytes[65536];
      ssize_t got = ::read(read_, bytes, sizeof bytes);
      if (got <= 0) {
        readable = false;  // the front end is gone: the watchdog ends us
        continue;
      }
      buffer_.append(std::string_view(bytes, std::size_t(got)));
      for (std::string message; buffer_.next(message);)
        if (!handle(message)) return 0;
      // The period restarts after the messages are handled, so a long evaluation does not count as
      // silence.
      idleTicks = 0;
      period = clock_();
      continue;
    }
    if (clock_() >= period + tick_) {
      // With a tick of 60 seconds, silence ends the worker after 120: the first tick makes the
      // count 1, the second 2.
      if (++idleTicks >= 2) return 0;
      period += tick_;
    }
  }
}

}  // namespace ql
