// varnex-front: the web front end. It serves HTTP on a local address to the
// users of the site's users file: each logged-in user gets a varnex worker
// of their own for the expressions they post, upload forms go to the upload
// saver, and the pages the workers write into the site's Dump folder are
// served. Run with --add-user or --remove-user, it edits the users file.
//
// The site folder (default: the home folder) holds quillane.ini, Dump/,
// the users file and the users' folders usr_<name>; port 0 picks a free
// port, which is printed.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include "web/front/http.h"
#include "web/front/pool.h"
#include "web/front/sessions.h"
#include "web/front/settings.h"

namespace {

using namespace ql::front;

std::atomic<bool> stopping{false};

void onTerminate(int) { stopping = true; }

// One line of standard input, not echoed when it is a terminal.
std::string readPassword() {
  termios saved{};
  const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    std::fputs("Пароль: ", stderr);
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string password;
  std::getline(std::cin, password);
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
  }
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return password;
}

int editUsers(const Settings& s) {
  if (s.task == Settings::Task::RemoveUser) {
    if (removeUser(s.site, s.userName)) return 0;
    std::fprintf(stderr, "varnex-front: пользователь %s не найден\n", s.userName.c_str());
    return 1;
  }
  const std::string password = readPassword();
  if (password.empty()) {
    std::fputs("varnex-front: пустой пароль не принят\n", stderr);
    return 1;
  }
  if (addUser(s.site, s.userName, password)) return 0;
  std::fprintf(stderr, "varnex-front: пользователь %s не добавлен\n", s.userName.c_str());
  return 1;
}

int serve(const Settings& s) {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGTERM, onTerminate);
  std::signal(SIGINT, onTerminate);
  setenv("QUILLANE_HOME", s.site.c_str(), 1);  // where the upload saver finds the users' folders
  WorkerPool pool(s.worker, s.site, s.limits);
  Sessions sessions(s.site, s.limits.sessionIdle);
  HttpServer server(s, pool, sessions);
  if (!server.started()) {
    std::fprintf(stderr, "varnex-front: не удалось открыть %s:%u\n", s.host.c_str(), unsigned(ntohs(s.address.sin_port)));
    return 1;
  }
  std::printf("http://%s:%u/\n", s.host.c_str(), server.port());
  std::fflush(stdout);
  while (!stopping) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pool.tick();
  }
  pool.stopComputing();  // so that the server's connections end now
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!parseCommandLine(argc, argv, settings)) return 2;
  if (settings.task == Settings::Task::Help) {
    std::fputs(usageText(), stdout);
    return 0;
  }
  std::error_code failed;
  std::filesystem::create_directories(settings.site, failed);
  return settings.task == Settings::Task::Serve ? serve(settings) : editUsers(settings);
}
