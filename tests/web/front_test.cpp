// The front end end to end: varnex-front on a free local port over a
// temporary site with real workers, driven over HTTP.
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <future>
#include <thread>

#include "automation/support.h"
#include "upload/multipart.h"
#include "web/front_client.h"

namespace {

using namespace fronttest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;  // ASan reserves more address space than any ulimit -v allows
#else
constexpr bool Sanitized = false;
#endif

// Creates two accounts but starts no front end, so each test can first write quillane.ini and
// choose its options.
class Front : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    ASSERT_EQ(addUser(home_, "bob", "bob-secret"), 0);
    ASSERT_EQ(addUser(home_, "ann", "ann-secret"), 0);
  }
};

// Walks through the life of a session in order: none, a wrong password, a login, bad tokens, a
// logout and a removed account. Later steps rely on the state that earlier ones leave.
TEST_F(Front, LoginsGuardEveryRequest) {
  struct stat users;
  ASSERT_EQ(stat((home_ / ".varnex-users").c_str(), &users), 0);
  // The mask keeps the permission bits: the owner alone may read and write the file.
  EXPECT_EQ(users.st_mode & 0777, 0600u);
  EXPECT_EQ(readFile(".varnex-users").find("bob-secret"), std::string::npos);
  EXPECT_NE(readFile(".varnex-users").find("bob:$argon2id$"), std::string::npos);

  FrontProcess front(home_);
  Client bob(front), ann(front);
  EXPECT_NE(bob.http("GET", "/").body.find("action=\"/login\""), std::string::npos) << "a login form without a session";
  // A user field must not stand in for a session. WRS would write into the user's folder, so the
  // missing usr_bob below shows that the expression did not run.
  EXPECT_EQ(bob.post("/", "user=bob&expr=" + formValue("(WRS \"f\")")).status, 403);
  EXPECT_EQ(bob.http("GET", "/Dump/x.htm").status, 403);
  EXPECT_FALSE(std::filesystem::exists(home_ / "usr_bob")) << "nothing was evaluated";

  EXPECT_EQ(bob.login("bob", "wrong"), 403);
  EXPECT_EQ(bob.login("bob", "bob-secret"), 429) << "a wrong login makes the address wait";
  // The sleep has to outlast the wait that the wrong password caused, or the right one would get
  // 429 again.
  std::this_thread::sleep_for(1100ms);
  ASSERT_EQ(bob.login("bob", "bob-secret"), 303);
  EXPECT_NE(bob.eval("(+ 1 2)").body.find(">3<"), std::string::npos);
  EXPECT_EQ(bob.post("/", "token=" + std::string(64, '0') + "&expr=1").status, 403) << "forged token";
  EXPECT_EQ(bob.post("/", "expr=1").status, 403) << "missing token";
  // The form claims to be ann, but the session is bob's. The status does not tell whose worker
  // took the value; the two lookups of SECRET below do: ann's must not show 7 and bob's must.
  EXPECT_EQ(bob.post("/", "user=ann&token=" + bob.token() + "&expr=(SETQ SECRET 7)").status, 200);

  ASSERT_EQ(ann.login("ann", "ann-secret"), 303);
  EXPECT_NE(ann.token(), bob.token());
  EXPECT_EQ(ann.eval("SECRET").body.find(">7<"), std::string::npos) << "bob's variables are his own";
  EXPECT_NE(bob.eval("SECRET").body.find(">7<"), std::string::npos) << "the user is the session's, not a field";

  EXPECT_EQ(ann.post("/logout", "token=" + ann.token()).status, 303);
  // The client still sends its old cookie and token here, so the 403 comes from the front end
  // having dropped the session.
  EXPECT_EQ(ann.eval("1").status, 403) << "the session ended";

  // The account is removed by a second process while the front end runs, so the refusal below
  // shows that the change takes effect without a restart.
  ASSERT_EQ(system((std::string(VARNEX_FRONT_PATH) + " --site " + home_.string() + " --remove-user ann").c_str()), 0);
  EXPECT_EQ(ann.login("ann", "ann-secret"), 403);
}

TEST_F(Front, UsersKeepTheirWorkAcrossRestarts) {
  {
    // The end of this block stops the first front end, so the F called later can come only from
    // the saved file.
    FrontProcess front(home_);
    Client bob(front);
    ASSERT_EQ(bob.login("bob", "bob-secret"), 303);
    EXPECT_NE(bob.eval("(DEFUN F (X) X)").body.find(">F<"), std::string::npos);
    std::string saved = bob.eval("(WRS \"f\")").body;
    EXPECT_NE(saved.find("сохранено"), std::string::npos) << saved;
    // An entry of the listing begins with the numbered file and then the name the user gave.
    EXPECT_NE(readFile("usr_bob/descript.ion").find("0002.lsp;f;"), std::string::npos);
  }
  FrontProcess front(home_);
  Client bob(front);
  ASSERT_EQ(bob.login("bob", "bob-secret"), 303);
  EXPECT_NE(bob.eval("(RDS \"f\")").body.find("успешно"), std::string::npos);
  EXPECT_NE(bob.eval("(F 7)").body.find(">7<"), std::string::npos);
  // VARLIST gives a link only when there is a variable to show, so one is set first.
  bob.eval("(SETQ Q 1)");
  std::smatch link;
  // The match refers to the characters of this string, so the reply needs a name and must outlive
  // link.
  std::string vars = bob.eval("(VARLIST)").body;
  ASSERT_TRUE(std::regex_search(vars, link, std::regex("href=\"\\./Dump/([^\"]+)\"")));
  EXPECT_EQ(bob.http("GET", "/Dump/" + link[1].str()).status, 200);
  EXPECT_EQ(bob.http("GET", "/Dump/../quillane.ini").status, 404);
}

TEST_F(Front, HostileRequestsAreRefusedAtOnce) {
  std::filesystem::create_directories(home_ / "Dump");
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here. A front
  // end that opened one would hang, which is why the loop below checks the time as well as the
  // status.
  ASSERT_EQ(mkfifo((home_ / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((home_ / "Dump" / "pipe.htm").c_str(), 0600), 0);
  std::filesystem::create_symlink(home_ / "quillane.ini", home_ / "Dump" / "link.htm");
  // The target has to exist: otherwise the 404 for link.htm could come from a dangling link
  // instead of a refusal to follow it.
  writeFile("quillane.ini", "INST=2\n");
  FrontProcess front(home_, {"--per-address", "16"});
  Client bob(front);
  ASSERT_EQ(bob.login("bob", "bob-secret"), 303);
  // The last path spells ../quillane.ini in percent codes, so a check made before decoding would
  // miss it.
  for (const char* path : {"/Dump/../../fifo", "/Dump/pipe.htm", "/Dump/link.htm", "/Dump/%2e%2e%2Fquillane.ini"}) {
    const auto start = Clock::now();
    EXPECT_EQ(bob.http("GET", path).status, 404) << path;
    EXPECT_LT(since(start), 0.5) << path;
  }

  rlimit files;
  getrlimit(RLIMIT_NOFILE, &files);
  // This process needs descriptors for 1500 sockets, so its soft limit is raised as far as the
  // hard one allows, up to 4096. The front end is already running and keeps the limits it started
  // with.
  files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
  setrlimit(RLIMIT_NOFILE, &files);
  ASSERT_GE(files.rlim_cur, 1600u);
  std::vector<int> idle;
  for (int i = 0; i < 1500; ++i)
    if (int fd = connectTo(front.port()); fd >= 0) idle.push_back(fd);
  const auto start = Clock::now();
  const int fresh = connectTo(front.port(), "127.0.0.2");
  ASSERT_GE(fresh, 0);
  // Without a cookie the answer is the login form, which comes with status 200.
  Response r = Client::exchange(fresh, "GET / HTTP/1.0\r\n\r\n", "");
  EXPECT_EQ(r.status, 200) << "idle connections from one address do not lock out another";
  EXPECT_LT(since(start), 1.0);
  close(fresh);
  for (int fd : idle) close(fd);
}

// The exit status and the standard error of the front end with arguments.
std::pair<int, std::string> runFront(const std::string& arguments) {
  // The order of the redirections matters: standard error goes to the pipe first, then standard
  // output alone is dropped. The other way round would send both to /dev/null.
  FILE* out = popen((std::string(VARNEX_FRONT_PATH) + " " + arguments + " 2>&1 >/dev/null").c_str(), "r");
  std::string text;
  char buf[4096];
  // Reads to the end before pclose, so the program is not cut off while it still writes.
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
  const int status = pclose(out);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// Needs no accounts, since none of these runs gets a site to serve.
class FrontOptions : public TempHome {};

TEST_F(FrontOptions, BadOptionsGiveTheUsage) {
  // The bad values are a missing port, one that is no number, one above 65535, an empty one, a
  // host name where an address is needed, two zero limits, and an option without its value.
  for (const char* arguments : {"--listen 127.0.0.1", "--listen 127.0.0.1:abc", "--listen 127.0.0.1:99999",
                                "--listen 127.0.0.1:", "--listen localhost:80", "--max-body 0", "--worker-memory 0",
                                "--site"}) {
    auto [status, text] = runFront(arguments);
    EXPECT_EQ(status, 2) << arguments;
    EXPECT_NE(text.find("usage:"), std::string::npos) << arguments;
  }
  FILE* help = popen((std::string(VARNEX_FRONT_PATH) + " --help").c_str(), "r");
  char line[256];
  std::string text;
  while (std::fgets(line, sizeof line, help)) text += line;
  EXPECT_EQ(pclose(help), 0);
  // The dot does not match a line break, so WEBCAP has to stand on the same line of the help as
  // --request-cap.
  EXPECT_TRUE(std::regex_search(text, std::regex("--request-cap SECONDS .*WEBCAP")));
}

TEST_F(Front, UsersWorkInParallelAndALoopIsCut) {
  writeFile("quillane.ini", "INST=2\nTINT=0\nWEBCAP=3\n");  // the cap from the site's file
  FrontProcess front(home_);
  Client ann(front), bob(front);
  ASSERT_EQ(ann.login("ann", "ann-secret"), 303);
  ASSERT_EQ(bob.login("bob", "bob-secret"), 303);
  // KEPT lives in the memory of ann's worker, so its loss after the loop shows that the worker was
  // replaced. Starting both workers here also keeps their start-up time out of the limits below.
  EXPECT_NE(ann.eval("(SETQ KEPT 1)").status, 0);
  EXPECT_NE(bob.eval("1").status, 0);  // both workers started
  const auto looping = Clock::now();
  // The request blocks until the loop is cut, so it runs on another thread. This thread leaves ann
  // alone until loop.get() returns, as the client has no locking.
  auto loop = std::async(std::launch::async, [&] { return ann.eval("(PROG () A (GO A))"); });
  // Client::exchange holds the body back for 200 ms, so a shorter sleep could let bob start before
  // ann's loop does.
  std::this_thread::sleep_for(300ms);
  for (int i = 0; i < 3; ++i) {
    auto start = Clock::now();
    EXPECT_NE(bob.eval("(+ 1 2)").body.find(">3<"), std::string::npos);
    // About 200 ms of this is the wait in Client::exchange, which leaves some 300 ms for the
    // evaluation itself.
    EXPECT_LT(since(start), 0.5) << "bob's request beside ann's loop";
    start = Clock::now();
    EXPECT_EQ(bob.http("GET", "/").status, 200);
    EXPECT_LT(since(start), 0.5);
  }
  Response cut = loop.get();
  EXPECT_EQ(cut.status, 504);
  EXPECT_NE(cut.body.find("прервано"), std::string::npos);
  // The clock started before the request and WEBCAP is 3, so an earlier end would mean that
  // something other than the cap stopped the loop. The upper bound leaves room for a slow machine.
  EXPECT_GT(since(looping), 2.9);
  EXPECT_LT(since(looping), 6.0);
  EXPECT_NE(ann.eval("(+ 1 2)").body.find(">3<"), std::string::npos);
  EXPECT_NE(ann.eval("KEPT").body.find("не&nbsp;имеет&nbsp;значения"), std::string::npos) << "a new worker";

  const std::vector<pid_t> workers = front.children();
  // These are bob's first worker and the one that replaced ann's.
  ASSERT_EQ(workers.size(), 2u);
  for (pid_t worker : workers) kill(worker, SIGKILL);
  std::this_thread::sleep_for(500ms);
  // An ended child stays in this list until its parent waits for it, so an empty list proves the
  // reaping and not just the deaths.
  EXPECT_TRUE(front.children().empty()) << "workers that died while idle are reaped";
  EXPECT_NE(bob.eval("(+ 1 2)").body.find(">3<"), std::string::npos);
}

// A worker's memory is bounded: an evaluation that needs more ends with the
// out-of-memory error, and the same worker answers the next request.
TEST_F(Front, AWorkerThatRunsOutOfMemoryGoesOn) {
  if (Sanitized) GTEST_SKIP() << "the sanitizers' workers run without the bound";
  FrontProcess front(home_, {"--worker-memory", "400"});
  Client bob(front);
  ASSERT_EQ(bob.login("bob", "bob-secret"), 303);
  EXPECT_NE(bob.eval("(SETQ KEPT 1)").status, 0);
  const auto start = Clock::now();
  // Each APPEND doubles the list, so 40 rounds would ask for 2^40 elements, about 10^12, and the
  // bound is met long before. The final 0 keeps the list itself out of the reply.
  Response r = bob.eval("(PROGN (SETQ L (LIST 1)) (DOTIMES (I 40) (SETQ L (APPEND L L))) 0)");
  EXPECT_NE(r.body.find("Недостаточно&nbsp;памяти"), std::string::npos) << r.body;
  EXPECT_LT(since(start), 20);
  EXPECT_NE(bob.eval("(SETQ L NIL)").status, 0);
  // The sum is 3 only if KEPT is still 1, which a new worker would not know.
  EXPECT_NE(bob.eval("(+ KEPT 2)").body.find(">3<"), std::string::npos) << "the same worker";
}

// INST=2 allows two workers and a short --worker-idle makes them give up their places soon. The
// third user is therefore refused at first and served later, without anyone logging out.
TEST_F(Front, UsersTakeTurnsWhenWorkersAreFew) {
  ASSERT_EQ(addUser(home_, "cid", "cid-secret"), 0);
  writeFile("quillane.ini", "INST=2\n");
  FrontProcess front(home_, {"--worker-idle", "4"});
  Client ann(front), bob(front), cid(front);
  ASSERT_EQ(ann.login("ann", "ann-secret"), 303);
  ASSERT_EQ(bob.login("bob", "bob-secret"), 303);
  // All three log in before any evaluation: a login takes no worker, so cid can have a session and
  // still be refused one.
  ASSERT_EQ(cid.login("cid", "cid-secret"), 303);
  EXPECT_EQ(ann.eval("1").status, 200);
  EXPECT_EQ(bob.eval("1").status, 200);
  EXPECT_EQ(ann.eval("1").status, 200);  // used again after bob's worker started, however slowly
  EXPECT_EQ(cid.eval("1").status, 503) << "both workers are taken";
  EXPECT_FALSE(std::filesystem::exists(home_ / "usr_cid")) << "no folder for a refused user";
  const auto start = Clock::now();
  // Keeps the last reply for the check below. The loop ends with the first status other than 503,
  // or after 15 seconds, when the check fails.
  Response r;
  while (since(start) < 15 && (r = cid.eval("(+ 1 2)")).status == 503) std::this_thread::sleep_for(200ms);
  EXPECT_NE(r.body.find(">3<"), std::string::npos) << "idle workers were released";
  EXPECT_TRUE(std::filesystem::exists(home_ / "usr_cid"));
}

class FrontUploads : public Front {
 protected:
  // The boundary has to be the one that multipartBody writes, so both take it from UploadBoundary.
  const std::string type = std::string("multipart/form-data; boundary=") + ql::testing::UploadBoundary;

  // Builds the form without a token, which is also how the refusal of a form lacking one is
  // tested.
  std::string form(const std::string& target, const std::string& bytes) {
    return ql::testing::multipartBody({{"descri", "загрузка"}, {"target", target}}, "a.lsp", bytes);
  }
  Response upload(Client& c, const std::string& target, const std::string& bytes) {
    return c.http("POST", "/upload", withToken(c, form(target, bytes)), type);
  }
  // Puts the token in a part of its own ahead of the others, so it arrives before the file's
  // bytes.
  std::string withToken(Client& c, const std::string& body) {
    return std::string("--") + ql::testing::UploadBoundary +
           "\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\n" + c.token() + "\r\n" + body;
  }
};

TEST_F(FrontUploads, AnUploadedFileIsStoredAndLoadsInTheUsersWorker) {
  ql::automation::testing::scratchRegistry();
  FrontProcess front(home_);
  Client bob(front);
  ASSERT_EQ(bob.login("bob", "bob-secret"), 303);
  const std::string page = bob.http("GET", "/").body;
  EXPECT_NE(page.find("action=\"/upload\""), std::string::npos);
  EXPECT_NE(page.find("value=\"usr_bob/\""), std::string::npos) << "the target is prefilled";
  EXPECT_NE(bob.eval("1").status, 0);  // bob's folder
  // The same front end accepts this upload further down, once the server is registered, so it must
  // not remember the failure.
  EXPECT_EQ(upload(bob, "usr_bob/a.lsp", "(SETQ UPLOADED 42)\r\n").status, 503) << "the saver is not registered yet";

  void* plinder = dlopen(PLINDER_PATH, RTLD_NOW);
  ASSERT_NE(plinder, nullptr) << dlerror();
  auto registerServer = reinterpret_cast<int (*)(const char*)>(dlsym(plinder, "quillane_register_server"));
  ASSERT_NE(registerServer, nullptr);
  ASSERT_EQ(registerServer(nullptr), 0);
  EXPECT_EQ(bob.http("POST", "/upload", form("usr_bob/a.lsp", "1"), type).status, 403) << "no token";
  Response r = upload(bob, "usr_bob/a.lsp", "(SETQ UPLOADED 42)\r\n");
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("Результат загрузки: 0"), std::string::npos) << r.body;
  // The listing holds the size in bytes: 18 characters of the expression and the line end of two
  // make 20.
  EXPECT_NE(readFile("usr_bob/descript.ion").find(";a.lsp; 20 ;"), std::string::npos);
  EXPECT_NE(bob.eval("(RDS \"a.lsp\")").body.find("успешно"), std::string::npos);
  EXPECT_NE(bob.eval("UPLOADED").body.find(">42<"), std::string::npos);
  for (const char* target : {"../a.lsp", "usr_ann/a.lsp"})
    EXPECT_NE(upload(bob, target, "1").body.find("Результат загрузки: -1"), std::string::npos) << target;
  // The first refusal for usr_ann could be due to the missing folder. With the folder there, the
  // same result has to come from the ownership rule.
  std::filesystem::create_directories(home_ / "usr_ann");
  EXPECT_NE(upload(bob, "usr_ann/a.lsp", "1").body.find("Результат загрузки: -1"), std::string::npos)
      << "only into the user's own folder";
  EXPECT_FALSE(std::filesystem::exists(home_ / "usr_ann" / "descript.ion"));
}

TEST_F(FrontUploads, LargeUploadsAreStreamedOrRefused) {
  ql::automation::testing::scratchRegistry();
  void* plinder = dlopen(PLINDER_PATH, RTLD_NOW);
  ASSERT_NE(plinder, nullptr) << dlerror();
  ASSERT_EQ(reinterpret_cast<int (*)(const char*)>(dlsym(plinder, "quillane_register_server"))(nullptr), 0);
  // The limits of 16 MiB and 32 MiB lie on either side of the 20 MiB upload. The refused case has
  // to come first: both rounds share one site, and the second leaves big.bin in the listing that
  // the first expects without it.
  for (const auto& [limit, stored] : {std::pair{"16777216", false}, std::pair{"33554432", true}}) {
    // The address space of the front end is limited as well, except under ASan, which could not
    // start within it.
    FrontProcess front(home_, {"--max-body", limit}, !Sanitized);
    Client bob(front);
    ASSERT_EQ(bob.login("bob", "bob-secret"), 303);
    EXPECT_NE(bob.eval("1").status, 0);
    auto start = Clock::now();
    Response big = upload(bob, "usr_bob/big.bin", std::string(20 << 20, 'x'));
    EXPECT_EQ(big.status, stored ? 200 : 413) << limit;
    EXPECT_LT(since(start), 30);
    // 20 << 20 is 20971520 bytes. The entry must be present exactly when the upload was within the
    // limit.
    EXPECT_EQ(readFile("usr_bob/descript.ion").find(";big.bin; 20971520 ;") != std::string::npos, stored);
    start = Clock::now();
    // 5 MiB fits both limits, so in the first round this also shows that the front end goes on
    // after a refusal.
    Response five = upload(bob, "usr_bob/five.bin", std::string(5 << 20, 'y'));
    EXPECT_NE(five.body.find("Результат загрузки: 0"), std::string::npos) << five.status;
    EXPECT_LT(since(start), Sanitized ? 6 : 2) << "5 MB";
    EXPECT_EQ(bob.http("GET", "/").status, 200);
    // The peak does not fall again, so one reading at the end covers both uploads.
    EXPECT_LT(front.peakKb(), 200 * 1024) << "the front end's memory";
  }
}

}  // namespace
