// The web front end's HTTP: the bytes as one request to a server running
// on a local port for a site with one user, who is logged in. "@COOKIE@"
// and "@TOKEN@" in the bytes stand for that session's cookie value and form
// token, so that inputs reach the forms and uploads behind the login. The
// reply is read to its end.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz.h"
#include "web/front/http.h"

namespace {

using namespace ql::front;

struct Front {
  Settings settings;
  WorkerPool pool;
  Sessions sessions;
  HttpServer server;
  std::string cookie, token;

  explicit Front(const Settings& s)
      : settings(s), pool(s.worker, s.site, s.limits), sessions(s.site, s.limits.sessionIdle),
        server(settings, pool, sessions) {
    if (!server.started() || !addUser(s.site, "fuzz", "fuzz-password") ||
        sessions.login("127.0.0.2", "fuzz", "fuzz-password", cookie) != Sessions::Login::Opened)
      std::abort();
    token = sessions.find(cookie)->token;
  }
};

Settings localSettings() {
  Settings s;
  s.address.sin_family = AF_INET;
  s.address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  s.site = ql::fuzz::scratchFolder();
  s.worker = s.site / "no-worker";  // expressions get the failure to start one
  s.limits.maxBody = 1 << 20;
  s.limits.connectionTimeout = std::chrono::seconds(2);
  return s;
}

Front& front() {
  static Front* f = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return new Front(localSettings());
  }();
  return *f;
}

void replaceAll(std::string& text, const std::string& mark, const std::string& value) {
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
    text.replace(at, mark.size(), value);
}

// libFuzzer's hang alarm interrupts system calls now and then: each call
// is made again, so that no run ends while the server still answers it.
template <class Call>
auto uninterrupted(Call call) {
  decltype(call()) result;
  do result = call();
  while (result < 0 && errno == EINTR);
  return result;
}

// A connect the alarm interrupted goes on by itself: wait for its outcome.
bool connectTo(int s, const sockaddr_in& to) {
  if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return true;
  if (errno != EINTR) return false;
  pollfd p{s, POLLOUT, 0};
  int error = 0;
  socklen_t size = sizeof error;
  if (uninterrupted([&] { return ::poll(&p, 1, 5000); }) <= 0 ||
      ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
    return false;
  errno = error;  // for the caller's report
  return error == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Front& f = front();
  std::string request(ql::fuzz::bytesOf(data, size));
  replaceAll(request, "@COOKIE@", f.cookie);
  replaceAll(request, "@TOKEN@", f.token);
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to = f.settings.address;
  to.sin_port = htons(uint16_t(f.server.port()));
  if (!connectTo(s, to)) {
    std::perror("fuzz-front: connect");
    std::abort();
  }
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t n = uninterrupted(
        [&] { return ::send(s, request.data() + sent, request.size() - sent, MSG_NOSIGNAL); });
    if (n <= 0) break;
    sent += std::size_t(n);
  }
  ::shutdown(s, SHUT_WR);
  char reply[4096];
  for (pollfd p{s, POLLIN, 0}; uninterrupted([&] { return ::poll(&p, 1, 5000); }) > 0 &&
                               uninterrupted([&] { return ::recv(s, reply, sizeof reply, 0); }) > 0;) {
  }
  ::close(s);
  return 0;
}
