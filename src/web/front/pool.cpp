#include "web/front/pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <thread>

#include "web/front/pages.h"
#include "web/protocol.h"

extern char** environ;

namespace ql::front {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto PingPeriod = std::chrono::seconds(60);  // the worker ends after two minutes without a message
constexpr auto QuitGrace = std::chrono::seconds(5);
constexpr int WorkerReadFd = 3, WorkerWriteFd = 4;

int msLeft(Clock::time_point deadline) {
  // Rounded up: a wait cut short of the deadline would take a timed-out
  // worker for one that ended.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? int(std::min<long long>(left, 1 << 30)) : 0;
}

// A descriptor numbered 10 or more, close-on-exec, so that it is never the
// number a child's end is moved to.
int highDescriptor(int fd) {
  const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  ::close(fd);
  return high;
}

}  // namespace

// One varnex process and the front end's ends of its two pipes. The
// worker's ends are moved to fds 3 and 4 in the child only: every other
// descriptor of the front end is close-on-exec, so no worker holds another
// worker's pipe open.
class WorkerProcess {
 public:
  WorkerProcess(const fs::path& program, const fs::path& site, unsigned long long memoryMb) {
    int toWorker[2], fromWorker[2];
    if (pipe2(toWorker, O_CLOEXEC) != 0) return;
    if (pipe2(fromWorker, O_CLOEXEC) != 0) {
      ::close(toWorker[0]), ::close(toWorker[1]);
      return;
    }
    const int childRead = highDescriptor(toWorker[0]), childWrite = highDescriptor(fromWorker[1]);
    write_ = toWorker[1];
    read_ = fromWorker[0];
    fcntl(write_, F_SETFL, O_NONBLOCK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childRead, WorkerReadFd);
    posix_spawn_file_actions_adddup2(&actions, childWrite, WorkerWriteFd);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (!std::string_view(*e).starts_with("QUILLANE_HOME=")) env.emplace_back(*e);
    env.push_back("QUILLANE_HOME=" + site.string());
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = program.string(), r = std::to_string(WorkerReadFd), w = std::to_string(WorkerWriteFd),
                memory = std::to_string(memoryMb);
    char* argv[] = {path.data(), r.data(), w.data(), memory.data(), nullptr};
    alive_ = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(childRead);
    ::close(childWrite);
    if (!alive_) pid_ = 0;
  }
  ~WorkerProcess() {
    ::close(write_);
    ::close(read_);
  }
  WorkerProcess(const WorkerProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool alive() const { return alive_; }

  // One framed message; false (and the worker counted dead) when it cannot
  // be written by the deadline.
  bool send(std::string_view text, Clock::time_point deadline) {
    const std::string bytes = framed(text);
    for (std::size_t done = 0; alive_ && done < bytes.size();) {
      const ssize_t n = ::write(write_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += std::size_t(n);
        continue;
      }
      pollfd p{write_, POLLOUT, 0};
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || (errno == EAGAIN && ::poll(&p, 1, msLeft(deadline)) <= 0))
        alive_ = false;
    }
    return alive_;
  }
  // The next message; false when the worker ended or said nothing by the deadline.
  bool receive(std::string& message, Clock::time_point deadline) {
    for (;;) {
      if (pending_.next(message)) return true;
      pollfd p{read_, POLLIN, 0};
      char bytes[65536];
      const int ready = ::poll(&p, 1, msLeft(deadline));
      if (ready < 0 && errno == EINTR) continue;
      const ssize_t n = ready > 0 ? ::read(read_, bytes, sizeof bytes) : 0;
      if (n <= 0) return alive_ = false;
      pending_.append(std::string_view(bytes, std::size_t(n)));
    }
  }

 private:
  pid_t pid_ = 0;
  bool alive_ = false;
  int write_ = -1, read_ = -1;
  MessageBuffer pending_;
};

struct WorkerPool::Slot {
  std::timed_mutex turn;  // held by the request being served
  std::unique_ptr<WorkerProcess> worker;
  std::atomic<pid_t> busyPid{0};  // the worker while it computes
  Clock::time_point lastUsed, lastPing;
};

WorkerPool::WorkerPool(fs::path program, fs::path site, const Limits& limits)
    : program_(std::move(program)), site_(std::move(site)), limits_(limits) {}

WorkerPool::~WorkerPool() {
  for (auto& [user, slot] : slots_) {
    std::lock_guard turn(slot->turn);
    retire(*slot, false);
  }
  for (;;) {
    reap();
    std::lock_guard lock(mutex_);
    if (ending_.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void WorkerPool::stopComputing() {
  stopping_ = true;
  std::lock_guard lock(mutex_);
  for (auto& [user, slot] : slots_)
    if (pid_t pid = slot->busyPid) ::kill(pid, SIGKILL);
}

std::shared_ptr<WorkerPool::Slot> WorkerPool::slotOf(const std::string& user) {
  std::lock_guard lock(mutex_);
  auto& slot = slots_[user];
  if (!slot) slot = std::make_shared<Slot>();
  return slot;
}

Answer WorkerPool::evaluate(const std::string& user, const std::string& expr) {
  std::shared_ptr<Slot> slot = slotOf(user);
  std::unique_lock turn(slot->turn, std::defer_lock);
  if (!turn.try_lock_for(limits_.requestCap) || stopping_)
    return {503, message("Обработчик занят предыдущим запросом")};
  const auto deadline = Clock::now() + limits_.requestCap;
  if (!slot->worker && !startWorker(*slot, user, deadline))
    return {503, message("Сервер занят: все обработчики работают")};
  WorkerProcess& worker = *slot->worker;
  std::string reply;
  slot->busyPid = worker.pid();
  const bool answered = worker.send(expr, deadline) && worker.receive(reply, deadline);
  slot->busyPid = 0;
  slot->lastUsed = slot->lastPing = Clock::now();
  if (answered && !reply.starts_with("ERROR=")) return {200, reply};
  retire(*slot, true);  // the next request starts a new worker
  if (answered) return {200, message(reply)};
  if (Clock::now() >= deadline)
    return {504, message("Вычисление заняло больше " + std::to_string(limits_.requestCap.count()) +
                         " с и прервано; следующий запрос начнёт работу заново")};
  return {200, message("Обработчик завершился")};
}

bool WorkerPool::startWorker(Slot& slot, const std::string& user, Clock::time_point deadline) {
  auto worker = std::make_unique<WorkerProcess>(program_, site_, limits_.workerMemory);
  std::string start;
  const bool ready = worker->alive() && worker->receive(start, deadline) && start.find("#ERROR#") == std::string::npos;
  slot.worker = std::move(worker);
  if (!ready) {
    retire(slot, true);
    return false;
  }
  std::error_code failed;
  const fs::path folder = site_ / ("usr_" + user);
  if (fs::create_directory(folder, failed)) std::ofstream(folder / "descript.ion");
  return slot.worker->send("\x06USER" + user, deadline);
}

// Takes the slot's worker out; it is told to QUIT (or killed) and reaped by tick().
void WorkerPool::retire(Slot& slot, bool kill) {
  std::unique_ptr<WorkerProcess> worker = std::move(slot.worker);
  if (!worker || !worker->pid()) return;
  if (kill) ::kill(worker->pid(), SIGKILL);
  else worker->send("\x06QUIT", Clock::now());
  std::lock_guard lock(mutex_);
  ending_.push_back({worker->pid(), Clock::now() + QuitGrace});
}

void WorkerPool::tick() {
  std::vector<std::shared_ptr<Slot>> slots;
  {
    std::lock_guard lock(mutex_);
    for (auto& [user, slot] : slots_) slots.push_back(slot);
  }
  const auto now = Clock::now();
  for (auto& slot : slots) {
    std::unique_lock turn(slot->turn, std::try_to_lock);
    if (!turn || !slot->worker) continue;
    if (waitpid(slot->worker->pid(), nullptr, WNOHANG) == slot->worker->pid()) {
      slot->worker.reset();  // it ended while idle: the next request starts a new one
    } else if (now - slot->lastUsed >= limits_.workerIdle) {
      retire(*slot, false);
    } else if (now - slot->lastPing >= PingPeriod) {
      slot->worker->send("\x06PING", now);
      slot->lastPing = now;
    }
  }
  reap();
}

// Collects ended workers; one that outlives its grace is killed.
void WorkerPool::reap() {
  std::vector<Ending> ending;
  {
    std::lock_guard lock(mutex_);
    ending.swap(ending_);
  }
  std::vector<Ending> left;
  for (const Ending& e : ending) {
    if (waitpid(e.pid, nullptr, WNOHANG) != 0) continue;  // ended, or no longer ours to wait for
    if (Clock::now() >= e.killAt) ::kill(e.pid, SIGKILL);
    left.push_back(e);
  }
  std::lock_guard lock(mutex_);
  ending_.insert(ending_.end(), left.begin(), left.end());
}

}  // namespace ql::front
