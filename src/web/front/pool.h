// The worker pool: one varnex process for each user who is working, started
// on the user's first request (the user's folder is made once the worker is
// ready, so a refused user gets none). One user's requests take turns, one
// reply at a time; different users' requests run at once, and no lock but
// the user's own turn is held while a worker computes. A request running
// past the cap kills its worker and the next request starts a new one; an
// idle worker is pinged, and after the idle period told to QUIT. Ended
// workers (idle ones too) are reaped by tick(), never by a request; ending the pool tells
// every worker to QUIT and waits a few seconds at most.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "web/front/settings.h"

namespace ql::front {

class WorkerProcess;

struct Answer {
  int status;        // HTTP status
  std::string html;  // the worker's reply, or a message
};

class WorkerPool {
 public:
  WorkerPool(std::filesystem::path program, std::filesystem::path site, const Limits& limits);
  ~WorkerPool();  // every worker told to QUIT, then reaped
  WorkerPool(const WorkerPool&) = delete;

  // The user's worker's reply to one expression.
  Answer evaluate(const std::string& user, const std::string& expr);
  // Pings and releases idle workers and reaps ended ones; called often.
  void tick();
  // Kills the workers that are computing, so that their requests end now;
  // no request starts a worker after this.
  void stopComputing();

 private:
  using Clock = std::chrono::steady_clock;
  struct Slot;
  struct Ending {
    pid_t pid;
    Clock::time_point killAt;  // SIGKILL when it has not ended by then
  };

  std::shared_ptr<Slot> slotOf(const std::string& user);
  bool startWorker(Slot& slot, const std::string& user, Clock::time_point deadline);
  void retire(Slot& slot, bool kill);
  void reap();

  std::filesystem::path program_, site_;
  Limits limits_;
  std::mutex mutex_;  // guards slots_ and ending_ only
  std::map<std::string, std::shared_ptr<Slot>> slots_;
  std::vector<Ending> ending_;
  std::atomic<bool> stopping_{false};
};

}  // namespace ql::front
