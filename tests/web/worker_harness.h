// A web worker forked with two pipes, as the front end runs it, over a
// temporary site folder: send messages, read replies with a time limit.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "startup/temp_home.h"

extern char** environ;

// Owns the child process and this side's ends of both pipes. The worker learns its own two
// descriptors from its arguments.
class VarnexProcess {
 public:
  explicit VarnexProcess(const std::filesystem::path& home) {
    int toWorker[2], fromWorker[2];
    EXPECT_EQ(pipe(toWorker), 0);
    EXPECT_EQ(pipe(fromWorker), 0);
    // The worker must not inherit these ends: holding the write end of its own input, it would see
    // no end of file when this side closes.
    fcntl(toWorker[1], F_SETFD, FD_CLOEXEC);
    fcntl(fromWorker[0], F_SETFD, FD_CLOEXEC);
    std::string r = std::to_string(toWorker[0]), w = std::to_string(fromWorker[1]);
    std::vector<std::string> env;
    // The inherited QUILLANE_HOME is left out, so the one added below is the single value the
    // worker finds.
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("QUILLANE_HOME=", 0) != 0) env.push_back(*e);
    env.push_back("QUILLANE_HOME=" + home.string());
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(VARNEX_PATH), r.data(), w.data(), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, VARNEX_PATH, nullptr, nullptr, argv, envp.data()), 0);
    // Once these copies are closed, a read here meets end of file when the worker dies instead of
    // waiting out its time.
    close(toWorker[0]);
    close(fromWorker[1]);
    write_ = toWorker[1];
    read_ = fromWorker[0];
  }
  ~VarnexProcess() {
    close(write_);
    close(read_);
    if (!ended()) kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  pid_t pid() const { return pid_; }
  void sendRaw(const std::string& bytes) { ASSERT_EQ(::write(write_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void send(const std::string& text) { sendRaw(text + "\x06\x06\x06"); }

  // The next reply without its marker; "" when none came within the time.
  std::string reply(int ms = 10000) {
    // One deadline covers the whole reply, however many reads it takes.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      std::size_t end = pending_.find("\x06\x06\x06");
      if (end != std::string::npos) {
        std::string r = pending_.substr(0, end);
        // Bytes after the marker stay in pending_, so two replies that came in one read are handed
        // out one at a time.
        pending_.erase(0, end + 3);
        return r;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
      if (left <= 0) return {};
      pollfd p{read_, POLLIN, 0};
      if (poll(&p, 1, int(left)) <= 0) return {};
      char buf[65536];
      ssize_t n = ::read(read_, buf, sizeof buf);
      // End of file and a read error give "" as well, just as a timeout does.
      if (n <= 0) return {};
      pending_.append(buf, std::size_t(n));
    }
  }
  std::string eval(const std::string& text) {
    send(text);
    return reply();
  }

  // Whether the process has ended, waiting up to ms for it.
  bool ended(int ms = 0) {
    if (done_) return true;
    for (int waited = 0;; waited += 10) {
      int status = 0;
      // A successful waitpid also reaps the child, and a second one would fail, so done_ remembers
      // the result.
      if (waitpid(pid_, &status, WNOHANG) == pid_) return done_ = true;
      if (waited >= ms) return false;
      usleep(10000);
    }
  }

 private:
  pid_t pid_ = 0;
  int write_ = -1, read_ = -1;
  std::string pending_;
  bool done_ = false;
};
