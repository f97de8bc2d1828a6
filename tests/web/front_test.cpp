// The front end end to end: varnex-front on a free local port over a
// temporary site, driven by a small HTTP client.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <regex>

#include "automation/support.h"
#include "upload/multipart.h"
#include "web/worker_harness.h"

namespace {

class FrontProcess {
 public:
  explicit FrontProcess(const std::filesystem::path& site) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string siteText = site.string();
    char* argv[] = {const_cast<char*>(VARNEX_FRONT_PATH), const_cast<char*>("--listen"),
                    const_cast<char*>("127.0.0.1:0"), const_cast<char*>("--site"), siteText.data(), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, VARNEX_FRONT_PATH, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[256] = {};
    std::cmatch port;
    if (std::fgets(line, sizeof line, lines) && std::regex_search(line, port, std::regex(":(\\d+)/")))
      port_ = std::stoi(port[1]);
    std::fclose(lines);
  }
  ~FrontProcess() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "SIGTERM ends the front end in order";
  }
  int port() const { return port_; }

  // The status and body of one request.
  std::pair<int, std::string> http(const std::string& method, const std::string& path, const std::string& body = "",
                                   const std::string& type = "application/x-www-form-urlencoded") {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port_));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      return {0, ""};
    }
    std::string request = method + " " + path + " HTTP/1.0\r\nHost: localhost\r\n";
    if (!body.empty())
      request += "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    EXPECT_EQ(::write(fd, request.data(), request.size()), ssize_t(request.size()));
    std::string response;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) response.append(buf, std::size_t(n));
    close(fd);
    int status = response.size() > 12 ? std::stoi(response.substr(9, 3)) : 0;
    std::size_t start = response.find("\r\n\r\n");
    return {status, start == std::string::npos ? "" : response.substr(start + 4)};
  }
  std::string eval(const std::string& user, const std::string& expr) {
    std::string encoded;
    for (unsigned char c : expr) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      encoded += std::isalnum(c) ? std::string(1, char(c)) : std::string(hex);
    }
    return http("POST", "/eval", "user=" + user + "&expr=" + encoded).second;
  }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
};

class Front : public TempHome {};

TEST_F(Front, UsersKeepTheirWorkAcrossRestarts) {
  {
    FrontProcess front(home_);
    ASSERT_GT(front.port(), 0);
    auto [status, form] = front.http("GET", "/");
    EXPECT_EQ(status, 200);
    EXPECT_NE(form.find("<textarea name=\"expr\""), std::string::npos);
    EXPECT_NE(front.eval("bob", "(DEFUN F (X) X)").find(">F<"), std::string::npos);
    std::string saved = front.eval("bob", "(WRS \"f\")");
    EXPECT_NE(saved.find("сохранено"), std::string::npos) << saved;
    EXPECT_NE(readFile("usr_bob/descript.ion").find("0002.lsp;f;"), std::string::npos);
    EXPECT_EQ(front.http("POST", "/eval", "user=..%2Fx&expr=1").first, 400);
    EXPECT_EQ(front.http("POST", "/eval", "user=ann&expr=1").first, 503) << "INST 1: bob has the worker";
  }
  writeFile("quillane.ini", "INST=2\n");
  FrontProcess front(home_);
  EXPECT_NE(front.eval("bob", "(RDS \"f\")").find("успешно"), std::string::npos);
  EXPECT_NE(front.eval("bob", "(F 7)").find(">7<"), std::string::npos);
  EXPECT_NE(front.eval("ann", "(F 7)").find("Не&nbsp;найдена&nbsp;функция"), std::string::npos) << "users share nothing";
  front.eval("bob", "(SETQ Q 1)");
  std::smatch link;
  std::string vars = front.eval("bob", "(VARLIST)");
  ASSERT_TRUE(std::regex_search(vars, link, std::regex("href=\"\\./Dump/([^\"]+)\"")));
  EXPECT_EQ(front.http("GET", "/Dump/" + link[1].str()).first, 200);
  EXPECT_EQ(front.http("GET", "/Dump/../quillane.ini").first, 404);
}

TEST_F(Front, AnUploadedFileIsStoredAndLoadsInTheUsersWorker) {
  using ql::testing::multipartBody;
  ql::automation::testing::scratchRegistry();
  FrontProcess front(home_);
  EXPECT_NE(front.http("GET", "/").second.find("action=\"/upload\""), std::string::npos);
  EXPECT_NE(front.eval("bob", "1").find("value=\"usr_bob/\""), std::string::npos) << "the target is prefilled";
  const std::string type = std::string("multipart/form-data; boundary=") + ql::testing::UploadBoundary;
  const std::string body =
      multipartBody({{"descri", "загрузка"}, {"target", "usr_bob/a.lsp"}}, "a.lsp", "(SETQ UPLOADED 42)\r\n");
  EXPECT_EQ(front.http("POST", "/upload", body, type).first, 503) << "the saver is not registered yet";

  void* plinder = dlopen(PLINDER_PATH, RTLD_NOW);
  ASSERT_NE(plinder, nullptr) << dlerror();
  auto registerServer = reinterpret_cast<int (*)(const char*)>(dlsym(plinder, "quillane_register_server"));
  ASSERT_NE(registerServer, nullptr);
  ASSERT_EQ(registerServer(nullptr), 0);
  auto [status, reply] = front.http("POST", "/upload", body, type);
  EXPECT_EQ(status, 200);
  EXPECT_NE(reply.find("Результат загрузки: 0"), std::string::npos) << reply;
  EXPECT_NE(readFile("usr_bob/descript.ion").find(";a.lsp; 20 ;"), std::string::npos);
  EXPECT_NE(front.eval("bob", "(RDS \"a.lsp\")").find("успешно"), std::string::npos);
  EXPECT_NE(front.eval("bob", "UPLOADED").find(">42<"), std::string::npos);
  const std::string outside = multipartBody({{"target", "../a.lsp"}}, "a.lsp", "1");
  EXPECT_NE(front.http("POST", "/upload", outside, type).second.find("Результат загрузки: -1"), std::string::npos);
}

}  // namespace
