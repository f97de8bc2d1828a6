// varnex-front: the web front end. It serves HTTP on a local address, gives
// every web user a varnex worker of its own (pipes and posix_spawn), sends
// each posted expression to the user's worker and answers with a page that
// holds the worker's reply, and serves the pages of the site's Dump folder.
// An upload form's raw body goes to SaveData of the class
// "Plinder.uploadFilen" (libplinder.so), which stores the file in a user
// folder of the site.
//
//   varnex-front [--listen ADDR:PORT] [--site DIR] [--worker PATH]
//
// The site folder (default: the home folder) holds quillane.ini, Dump/ and
// the users' folders usr_<name>; port 0 picks a free port, which is printed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation/classes.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/username.h"

// POSIX leaves declaring this variable to the program; Worker's constructor reads it to build the
// environment of a new process.
extern char** environ;

namespace ql {
namespace {

namespace fs = std::filesystem;
// Ends each message in both directions. A pipe carries bytes without message bounds, so send
// appends this mark and receive searches for it.
constexpr std::string_view Marker = "\x06\x06\x06";

// One varnex process and the front end's ends of its two pipes.
class Worker {
 public:
  // Starts the program with the numbers of its two pipe ends as arguments: ends 5 and 8 give the
  // arguments "5" (to read) and "8" (to write). If the pipes or the process cannot be made,
  // started_ stays false and nothing is thrown, so callers must ask alive() before using the
  // object.
  Worker(const fs::path& program, const fs::path& site) {
    int toWorker[2], fromWorker[2];
    if (pipe2(toWorker, 0) != 0 || pipe2(fromWorker, 0) != 0) return;
    // Only the front end's own ends close on exec; the other two must stay open in the new
    // program, which knows them by number. If a worker inherited the writing end of its own input,
    // it would never see end of file there after the destructor closes write_.
    fcntl(toWorker[1], F_SETFD, FD_CLOEXEC);
    fcntl(fromWorker[0], F_SETFD, FD_CLOEXEC);
    std::string r = std::to_string(toWorker[0]), w = std::to_string(fromWorker[1]);
    std::vector<std::string> env;
    // An inherited QUILLANE_HOME is left out, as two entries of one name would make it uncertain
    // which one the worker reads. The 14 is the length of "QUILLANE_HOME=".
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).substr(0, 14) != "QUILLANE_HOME=") env.emplace_back(*e);
    env.push_back("QUILLANE_HOME=" + site.string());
    std::vector<char*> envp;
    // The pointers lead into the strings of env, so env must be complete by now: growing it later
    // could move the strings and leave envp dangling.
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    char* argv[] = {path.data(), r.data(), w.data(), nullptr};
    // posix_spawn returns 0 on success. The worker's ends are then closed here in either case;
    // while the front end held the writing one, read_ would not report end of file when the worker
    // exits, and receive would wait out its whole time.
    started_ = posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, envp.data()) == 0;
    ::close(toWorker[0]);
    ::close(fromWorker[1]);
    write_ = toWorker[1];
    read_ = fromWorker[0];
  }
  // The order matters: QUIT asks the worker to end, closing the pipes releases one that is blocked
  // on them, and only then does waitpid block until the process is gone and reap it. A worker
  // already marked dead gets no QUIT but is still waited for.
  ~Worker() {
    if (started_ && alive_) send("\x06QUIT");
    ::close(write_);
    ::close(read_);
    if (started_) waitpid(pid_, nullptr, 0);
  }
  Worker(const Worker&) = delete;

  bool alive() const { return started_ && alive_; }
  // A failed or short write throws nothing and only marks the worker dead; workerOf replaces it at
  // the user's next request. This relies on main ignoring SIGPIPE, since writing to an ended
  // worker would otherwise kill the front end.
  void send(std::string_view text) {
    std::string bytes = std::string(text) + std::string(Marker);
    if (::write(write_, bytes.data(), bytes.size()) != ssize_t(bytes.size())) alive_ = false;
  }
  // The next message from the worker; false when it ended or said nothing in time.
  bool receive(std::string& message, int ms = 600000) {
    // The deadline is fixed once for the whole message, and each poll gets what is left of it:
    // with ms = 1000 and a first piece after 400 ms, the next poll waits at most 600.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      // The buffer is searched before reading, because one read may bring more than a message:
      // from "ab", Marker, "cd" the caller gets "ab", and "cd" stays in pending_ as the start of
      // the next one.
      if (std::size_t end = pending_.find(Marker); end != std::string::npos) {
        message = pending_.substr(0, end);
        pending_.erase(0, end + Marker.size());
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd p{read_, POLLIN, 0};
      char bytes[65536];
      // Running out of time or a failed poll counts as 0 bytes, the same as end of file. All of
      // them mark the worker dead, so that a reply arriving late is not taken for the answer to a
      // later expression.
      ssize_t n = left.count() > 0 && ::poll(&p, 1, int(left.count())) > 0 ? ::read(read_, bytes, sizeof bytes) : 0;
      if (n <= 0) return alive_ = false;
      pending_.append(bytes, std::size_t(n));
    }
  }

 private:
  pid_t pid_ = 0;
  // alive_ starts true and means something only together with started_; once false it is not set
  // again.
  bool started_ = false, alive_ = true;
  int write_ = -1, read_ = -1;
  std::string pending_;
};

// Makes text fit for element content and double-quoted attributes: a<b becomes a&lt;b. Bytes of
// multi-byte UTF-8 characters match no case and pass unchanged.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The user and the expression are escaped and put back into the form, so the user can edit and
// resend them. The reply is inserted as HTML, so plain text in it must be escaped by the caller.
std::string page(std::string_view user, std::string_view expr, std::string_view reply) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Quillane</title></head><body>\n"
         "<h2>Quillane: вычисления в сети</h2>\n<form method=\"post\" action=\"/eval\">\n"
         "<p>Пользователь: <input name=\"user\" value=\"" + escaped(user) + "\"></p>\n"
         "<p>Выражение:<br><textarea name=\"expr\" rows=\"8\" cols=\"80\">" + escaped(expr) + "</textarea></p>\n"
         "<p><input type=\"submit\" value=\"Вычислить\"></p>\n</form>\n"
         "<form method=\"post\" action=\"/upload\" enctype=\"multipart/form-data\">\n"
         "<p>Описание: <input name=\"descri\"></p>\n"
         "<p>Куда: <input name=\"target\" value=\"usr_" + escaped(user) + "/\"></p>\n"
         "<p>Файл: <input type=\"file\" name=\"file\"></p>\n"
         "<p><input type=\"submit\" value=\"Загрузить\"></p>\n</form>\n" + std::string(reply) +
         "\n</body></html>\n";
}

// The value 0 to 15 of a hex digit in either case, or -1 for another character, which formFields
// uses to tell a real escape from a stray "%".
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The fields of an application/x-www-form-urlencoded body.
std::map<std::string, std::string> formFields(std::string_view body) {
  // Pairs are split at "&" and "=" before decoding, so an encoded separator stays part of its
  // value: "a=1%262&b" gives a = "1&2" and an empty b. When a name comes twice, the last value
  // wins.
  std::map<std::string, std::string> fields;
  auto decode = [](std::string_view s) {
    std::string out;
    // "%41" becomes "A" and the index skips the two digits. A "%" without two hex digits after it
    // is kept as it stands.
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '+') out += ' ';
      else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0)
        out += char(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2])), i += 2;
      else out += s[i];
    }
    return out;
  };
  while (!body.empty()) {
    std::size_t amp = body.find('&');
    std::string_view pair = body.substr(0, amp);
    std::size_t eq = pair.find('=');
    fields[decode(pair.substr(0, eq))] = eq == std::string_view::npos ? "" : decode(pair.substr(eq + 1));
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
  }
  return fields;
}

// Without "/" and without a leading "." a name can be neither a path nor "..". The cast is needed
// because isalnum is undefined for negative char values, which UTF-8 bytes can be.
bool isPageName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
  return true;
}

class Front {
 public:
  Front(fs::path site, fs::path program) : site_(std::move(site)), program_(std::move(program)) {}

  // The reply of the user's worker to an expression, and the HTTP status.
  int evaluate(const std::string& user, const std::string& expr, std::string& reply) {
    // Checked before anything else, as workerOf makes the name part of a folder path and creates
    // that folder.
    if (!isValidUserName(fromUtf8(user))) {
      reply = "<p>Недопустимое имя пользователя</p>";
      return MHD_HTTP_BAD_REQUEST;
    }
    // Held until the reply is in, so a ping cannot destroy, replace or write to the worker in
    // between; pingAll waits meanwhile.
    std::lock_guard lock(mutex_);
    Worker* w = workerOf(user);
    if (!w) {
      reply = "<p>Сервер занят: все обработчики работают</p>";
      return MHD_HTTP_SERVICE_UNAVAILABLE;
    }
    w->send(expr);
    // When receive fails, reply keeps the caller's value, and an empty one becomes the notice that
    // the worker ended. A reply beginning with "ERROR=" is shown escaped. Both cases drop the
    // worker, yet the status stays 200.
    if (!w->receive(reply) || reply.rfind("ERROR=", 0) == 0) {
      if (reply.empty()) reply = "<p>Обработчик завершился</p>";
      else reply = "<p>" + escaped(reply) + "</p>";
      workers_.erase(user);  // a new worker serves the next request
    }
    return MHD_HTTP_OK;
  }

  // A ping to an ended worker fails in send and marks it dead. The entry stays in the map until
  // the user's next request.
  void pingAll() {
    std::lock_guard lock(mutex_);
    for (auto& [user, w] : workers_) w->send("\x06PING");
  }
  // Clearing the map runs the Worker destructors one after another, each waiting for its process
  // to end.
  void quitAll() {
    std::lock_guard lock(mutex_);
    workers_.clear();
  }
  const fs::path& site() const { return site_; }

 private:
  // Reuses the user's live worker or starts one; null means that none could be started. Erasing a
  // dead entry first waits for its old process, so a user does not have two at once. Call it with
  // mutex_ held.
  Worker* workerOf(const std::string& user) {
    auto found = workers_.find(user);
    if (found != workers_.end() && found->second->alive()) return found->second.get();
    workers_.erase(user);
    fs::path folder = site_ / ("usr_" + user);
    // A first request gives the user a folder with an empty listing file, before the worker
    // starts.
    if (!fs::exists(folder)) {
      fs::create_directories(folder);
      std::ofstream(folder / "descript.ion");
    }
    auto w = std::make_unique<Worker>(program_, site_);
    std::string start;
    // A worker speaks first: its opening message must arrive within a minute and hold no
    // "#ERROR#". On failure w goes out of scope, which ends the process, and the map gets no
    // entry.
    if (!w->alive() || !w->receive(start, 60000) || start.find("#ERROR#") != std::string::npos) return nullptr;
    // The worker is told its user before it enters the map, so this precedes any expression.
    w->send("\x06USER" + user);
    return (workers_[user] = std::move(w)).get();
  }

  fs::path site_, program_;
  // Guards workers_ and the pipes of its workers: requests run on the daemon's thread, pings on
  // the main one.
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Worker>> workers_;
};

// Hands an upload form's raw body to the upload saver; the page's text.
int saveUpload(const std::string& body, std::string& reply) {
  using namespace automation;
  ObjectRef saver;
  CallFailure failure;
  if (!createObject("Plinder.uploadFilen", saver, failure)) {
    reply = "<p>Загрузка недоступна: ошибка " + std::to_string(failure.number) + " " + escaped(failure.description) + "</p>";
    return MHD_HTTP_SERVICE_UNAVAILABLE;
  }
  std::vector<Variant> bytes;
  bytes.reserve(body.size());
  // SaveData takes an array of Byte variants, so the body is copied into one Variant per byte.
  for (unsigned char c : body) bytes.push_back(Variant::ofByte(c));
  std::vector<Variant> args{Variant::ofArray(VarType::Byte, std::move(bytes))};
  Variant result;
  if (!saver->invoke("SaveData", Kind::Method, args, result, failure)) {
    reply = "<p>Загрузка не удалась: ошибка " + std::to_string(failure.number) + "</p>";
    return MHD_HTTP_INTERNAL_SERVER_ERROR;
  }
  // A completed call gives status 200 whatever its result; the number on the page tells a stored
  // file (0) from a failure. Only a call that could not be made or failed itself gives 503 or 500.
  reply = "<p>Результат загрузки: " + std::to_string(result.i) + "</p>";
  return MHD_HTTP_OK;
}

// Lives from the first call of a POST until completed() deletes it, and gathers the body in
// between.
struct PostBody {
  std::string body;
};

// MUST_COPY makes the library copy the body, which callers often pass as a temporary. The queued
// response keeps its own reference, so ours is dropped here.
MHD_Result respond(MHD_Connection* c, int status, const std::string& body, const char* type) {
  MHD_Response* r = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  MHD_add_response_header(r, "Content-Type", type);
  MHD_Result result = MHD_queue_response(c, unsigned(status), r);
  MHD_destroy_response(r);
  return result;
}

MHD_Result serveDumpPage(Front& front, MHD_Connection* c, std::string_view name) {
  fs::path file = front.site() / "Dump" / std::string(name);
  std::ifstream in(file, std::ios::binary);
  if (!isPageName(name) || !in) return respond(c, MHD_HTTP_NOT_FOUND, "<p>Страница не найдена</p>", "text/html; charset=utf-8");
  std::ostringstream text;
  text << in.rdbuf();
  return respond(c, MHD_HTTP_OK, text.str(), "text/html; charset=utf-8");
}

// libmicrohttpd calls this several times for one POST: first with *state null, then with each
// piece of the body, and last with *size 0, when the answer is due. Pieces may be split anywhere,
// so nothing is parsed before the last call.
MHD_Result handle(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                  const char* data, size_t* size, void** state) {
  Front& front = *static_cast<Front*>(cls);
  std::string_view path = url, verb = method;
  if (verb == "POST") {
    if (!*state) {
      *state = new PostBody;
      return MHD_YES;
    }
    auto* upload = static_cast<PostBody*>(*state);
    if (*size) {
      upload->body.append(data, *size);
      *size = 0;
      return MHD_YES;
    }
    if (path == "/upload") {
      std::string reply;
      int status = saveUpload(upload->body, reply);
      return respond(c, status, page("", "", reply), "text/html; charset=utf-8");
    }
    if (path != "/eval") return respond(c, MHD_HTTP_NOT_FOUND, "<p>Страница не найдена</p>", "text/html; charset=utf-8");
    auto fields = formFields(upload->body);
    std::string reply;
    // The [] operator adds an empty entry for a field the form lacks; an absent user thus goes to
    // the name check as an empty name.
    int status = front.evaluate(fields["user"], fields["expr"], reply);
    return respond(c, status, page(fields["user"], fields["expr"], reply), "text/html; charset=utf-8");
  }
  if (verb != "GET") return respond(c, MHD_HTTP_METHOD_NOT_ALLOWED, "", "text/plain");
  if (path == "/") return respond(c, MHD_HTTP_OK, page("", "", ""), "text/html; charset=utf-8");
  if (path.substr(0, 6) == "/Dump/") return serveDumpPage(front, c, path.substr(6));
  return respond(c, MHD_HTTP_NOT_FOUND, "<p>Страница не найдена</p>", "text/html; charset=utf-8");
}

// Runs however the request ended, also when it was broken off. For a GET the state is null, and
// deleting null does nothing.
void completed(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
  delete static_cast<PostBody*>(*state);
  *state = nullptr;
}

std::atomic<bool> stopping{false};

// A signal handler may do very little, so it only sets the flag; the loop in main sees it within
// about 100 ms.
void onTerminate(int) { stopping = true; }

int usage() {
  std::fputs("usage: varnex-front [--listen ADDR:PORT] [--site DIR] [--worker PATH]\n", stderr);
  return 2;
}

}  // namespace
}  // namespace ql

int main(int argc, char** argv) {
  using namespace ql;
  std::string listen = "127.0.0.1:8080";
  fs::path site = homeFolder(), program = fs::read_symlink("/proc/self/exe").parent_path() / "varnex";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--listen") listen = argv[i + 1];
    else if (option == "--site") site = argv[i + 1];
    else if (option == "--worker") program = argv[i + 1];
    else return usage();
  }
  // Options come in pairs after the program name, so a proper argc is odd. "--site" alone gives
  // argc 2: the loop above does not run, and this check prints the usage.
  if (argc % 2 == 0) return usage();
  std::size_t colon = listen.rfind(':');
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(std::stoi(listen.substr(colon + 1))));
  if (colon == std::string::npos || inet_pton(AF_INET, listen.substr(0, colon).c_str(), &address.sin_addr) != 1)
    return usage();
  // Without this, a write to a worker that has ended would kill the front end instead of failing
  // in Worker::send.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGTERM, onTerminate);
  std::signal(SIGINT, onTerminate);
  fs::create_directories(site);
  setenv("QUILLANE_HOME", site.c_str(), 1);  // where the upload saver finds the users' folders
  Front front(site, program);
  MHD_Daemon* daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD, 0, nullptr, nullptr, handle, &front,
                                        MHD_OPTION_SOCK_ADDR, &address, MHD_OPTION_NOTIFY_COMPLETED, completed,
                                        nullptr, MHD_OPTION_END);
  if (!daemon) {
    std::fprintf(stderr, "varnex-front: не удалось открыть %s\n", listen.c_str());
    return 1;
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT);
  // The port is asked from the daemon, since for port 0 the system has chosen it. The flush lets a
  // program reading our output through a pipe see the address at once.
  std::printf("http://%s:%u/\n", listen.substr(0, colon).c_str(), unsigned(info->port));
  std::fflush(stdout);
  // Idle workers end two minutes after their last message: a PING a minute keeps them.
  auto lastPing = std::chrono::steady_clock::now();
  while (!stopping) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (std::chrono::steady_clock::now() - lastPing >= std::chrono::seconds(60)) {
      front.pingAll();
      lastPing = std::chrono::steady_clock::now();
    }
  }
  // The daemon goes first: once it has stopped, no request can start a new worker while quitAll
  // ends the present ones.
  MHD_stop_daemon(daemon);
  front.quitAll();
  return 0;
}
