// varnex-front started on a free local port over a temporary site, and a
// small HTTP client that keeps one session's cookie and form token.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdio>
#include <regex>

#include "web/worker_harness.h"

namespace fronttest {

// A status of 0 stands for no usable reply: the connection failed, or 12 bytes or fewer came back.
struct Response {
  int status = 0;
  std::string headers, body;
};

// Percent-encodes every byte but letters and digits.
inline std::string formValue(const std::string& text) {
  // The loop goes over unsigned bytes, so a UTF-8 byte such as 0xD0 becomes %D0 and a blank
  // becomes %20. Four chars hold the percent sign, two digits and the final zero.
  std::string encoded;
  for (unsigned char c : text) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    encoded += std::isalnum(c) ? std::string(1, char(c)) : std::string(hex);
  }
  return encoded;
}

// Returns a connected socket that the caller closes, or -1. With from, the socket is bound to that
// local address first, so the front end sees the connection come from there.
inline int connectTo(int port, const char* from = nullptr) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  if (from) {
    inet_pton(AF_INET, from, &a.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  // Set after the bind: until then the port is 0, which lets the kernel pick a free local one.
  a.sin_port = htons(uint16_t(port));
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

class FrontProcess {
 public:
  // Forks the front end with its standard output on a pipe and blocks until the first line
  // arrives. Port 0 in --listen leaves the choice to the kernel, and that line tells which port it
  // was; port_ stays 0 if no line with a port comes.
  explicit FrontProcess(const std::filesystem::path& site, std::vector<std::string> options = {},
                        bool limitMemory = false)
      : site_(site) {
    int out[2];
    // The copy that dup2 makes on descriptor 1 loses the close-on-exec flag, so the program keeps
    // its standard output while both original pipe ends close at execv.
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    std::vector<std::string> args{VARNEX_FRONT_PATH, "--listen", "127.0.0.1:0", "--site", site.string()};
    args.insert(args.end(), options.begin(), options.end());
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      if (limitMemory) {
        rlimit memory{4000000ull * 1024, 4000000ull * 1024};  // ulimit -v 4000000
        setrlimit(RLIMIT_AS, &memory);
      }
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached when execv failed. _exit leaves without running the copied test process's exit
      // handlers.
      _exit(127);
    }
    // With the parent's write end still open, fgets would wait forever for a child that died
    // without printing.
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[256] = {};
    // The match points into line, which therefore has to outlive it. A line with ":40123/" gives
    // port 40123.
    std::cmatch port;
    if (std::fgets(line, sizeof line, lines) && std::regex_search(line, port, std::regex(":(\\d+)/")))
      port_ = std::stoi(port[1]);
    std::fclose(lines);
  }
  // Waits for the exit, so a front end started after this one does not overlap with it.
  ~FrontProcess() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "SIGTERM ends the front end in order";
  }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // The front end's child processes (its workers), ended ones included.
  std::vector<pid_t> children() const {
    std::vector<pid_t> found;
    // The kernel lists a child under the thread that created it, so the lists of all threads are
    // joined.
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task")) {
      std::ifstream list(task.path() / "children");
      for (pid_t child; list >> child;) found.push_back(child);
    }
    return found;
  }
  // The front end's peak resident memory in kB.
  long peakKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return -1;
  }

 private:
  std::filesystem::path site_;
  pid_t pid_ = 0;
  int port_ = 0;
};

// Adds a user to the site as an administrator would, the password on stdin.
inline int addUser(const std::filesystem::path& site, const std::string& name, const std::string& password) {
  const std::string command = std::string("printf '%s\\n' '") + password + "' | '" + VARNEX_FRONT_PATH +
                              "' --site '" + site.string() + "' --add-user '" + name + "'";
  const int status = std::system(command.c_str());
  // The status from system is a wait status: a shell that did not exit normally gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Acts as one browser: login fills the cookie and the token, and later requests send them. Two
// clients of one front end are two separate sessions.
class Client {
 public:
  explicit Client(const FrontProcess& front) : port_(front.port()) {}

  // Opens a connection for each request. HTTP/1.0 lets exchange take the closing of the connection
  // as the end of the reply.
  Response http(const std::string& method, const std::string& path, const std::string& body = "",
                const std::string& type = "application/x-www-form-urlencoded") {
    const int fd = connectTo(port_);
    if (fd < 0) return {};
    std::string request = method + " " + path + " HTTP/1.0\r\nHost: localhost\r\n";
    if (!cookie_.empty()) request += "Cookie: " + cookie_ + "\r\n";
    if (method == "POST") request += "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n";
    Response r = exchange(fd, request, body);
    close(fd);
    return r;
  }
  // Sends the request head, then the body unless the front end answered
  // within a moment; the response.
  static Response exchange(int fd, const std::string& head, const std::string& body) {
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    pollfd p{fd, POLLIN, 0};
    // A result of 0 means 200 ms passed without an answer, so a POST that is not refused on its
    // head takes at least that long. Time limits in the tests include this wait.
    if (poll(&p, 1, 200) == 0)
      for (std::size_t done = 0; done < body.size();) {
        const ssize_t n = send(fd, body.data() + done, body.size() - done, MSG_NOSIGNAL);
        // MSG_NOSIGNAL turns a connection closed in mid-body into an error here instead of a
        // signal, and the reply is still read.
        if (n <= 0) break;
        done += std::size_t(n);
      }
    std::string response;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) response.append(buf, std::size_t(n));
    Response r;
    const std::size_t start = response.find("\r\n\r\n");
    // In "HTTP/1.0 200 OK" the code starts at offset 9, after the eight characters of the version
    // and a blank.
    if (response.size() > 12) r.status = std::stoi(response.substr(9, 3));
    r.headers = response.substr(0, start);
    if (start != std::string::npos) r.body = response.substr(start + 4);
    return r;
  }

  // Logs in; the status (303 when done), and the session's cookie and token kept.
  int login(const std::string& user, const std::string& password) {
    Response r = http("POST", "/login", "user=" + formValue(user) + "&password=" + formValue(password));
    std::smatch cookie;
    if (std::regex_search(r.headers, cookie, std::regex("Set-Cookie: (varnex_session=[0-9a-f]+)")))
      cookie_ = cookie[1];
    std::smatch token;
    // Fetched after the cookie is stored, because the token is read from the page shown to that
    // session.
    const std::string page = http("GET", "/").body;
    if (std::regex_search(page, token, std::regex("name=\"token\" value=\"([0-9a-f]+)\""))) token_ = token[1];
    return r.status;
  }
  Response post(const std::string& path, const std::string& fields) { return http("POST", path, fields); }
  // Encoding matters for expressions: a bare + in a form field means a blank, so (+ 1 2) has to
  // send it as %2B.
  Response eval(const std::string& expr) { return post("/", "token=" + token_ + "&expr=" + formValue(expr)); }
  const std::string& token() const { return token_; }

 private:
  int port_;
  std::string cookie_, token_;
};

// Seconds since a start.
inline double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace fronttest
