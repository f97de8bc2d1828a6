// Logins and sessions. The site's users file ".varnex-users" (mode 0600)
// holds one "name:hash" line per user, the hash an Argon2id string of
// crypto_pwhash_str. A login opens a session: a cookie value of 32 random
// bytes and a form token of 32 more that every changing form must carry.
// Sessions live in memory and end after an idle period or at logout; wrong
// logins make their address wait, longer after each one. No password,
// cookie or token is ever written anywhere but to its own client.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace ql::front {

// Adds or replaces a user; false when the name is not allowed or the file
// cannot be written.
bool addUser(const std::filesystem::path& site, const std::string& name, const std::string& password);
// False when there is no such user or the file cannot be written.
bool removeUser(const std::filesystem::path& site, const std::string& name);

struct Session {
  std::string user;
  std::string token;  // the form token, hexadecimal
};

class Sessions {
 public:
  Sessions(std::filesystem::path site, std::chrono::seconds idle);

  enum class Login { Opened, Refused, Wait };
  // Checks a login from an address; Opened sets the new session's cookie value.
  Login login(const std::string& address, const std::string& user, const std::string& password,
              std::string& cookie);
  // The session of a cookie value; it counts as used now.
  std::optional<Session> find(const std::string& cookie);
  void logout(const std::string& cookie);
  // Whether a form's token is the session's.
  static bool tokenMatches(const Session& session, const std::string& token);

 private:
  using Clock = std::chrono::steady_clock;
  struct Open {
    Session session;
    Clock::time_point lastUsed;
  };
  struct Failures {
    int count = 0;
    Clock::time_point until;  // no login from the address before this
  };

  bool passwordMatches(const std::string& user, const std::string& password);
  void dropExpired(Clock::time_point now);

  std::filesystem::path site_;
  std::chrono::seconds idle_;
  std::mutex mutex_;  // guards the maps, never held while a password is hashed
  std::mutex hashing_;  // one Argon2 check at a time bounds the memory it takes
  std::map<std::string, Open> open_;  // by a hash of the cookie value
  std::map<std::string, Failures> failures_;  // by address
};

}  // namespace ql::front
