// The front end's settings: the command line, with the limits also read
// from the site's quillane.ini (the command line wins), and the usage text.
// Every limit has a default that suits one machine serving a few dozen users.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

namespace ql::front {

struct Limits {
  std::chrono::seconds workerIdle{300};    // an idle worker gets QUIT after this
  std::chrono::seconds requestCap{60};     // a request running longer kills its worker
  std::size_t maxBody = 16 << 20;          // larger request bodies get 413
  unsigned connections = 256;              // open connections in all
  unsigned perAddress = 32;                // open connections from one address
  std::chrono::seconds connectionTimeout{30};  // an idle connection is closed after this
  std::chrono::seconds sessionIdle{1800};  // a session unused this long ends
  unsigned long long workerMemory = 1024;  // MB of address space a worker may take
};

struct Settings {
  sockaddr_in address{};
  std::string host = "127.0.0.1";
  std::filesystem::path site, worker;
  Limits limits;
  enum class Task { Serve, AddUser, RemoveUser, Help } task = Task::Serve;
  std::string userName;  // of --add-user and --remove-user
};

// The settings of a command line; false (after the usage text on stderr)
// when an option or a value is wrong.
bool parseCommandLine(int argc, char** argv, Settings& settings);

// The options, the limits with their defaults and their quillane.ini keys.
const char* usageText();

}  // namespace ql::front
