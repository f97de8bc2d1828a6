/*
 * Keeps the users file and checks logins against it, with open sessions and failed attempts held
 * in two maps. A login looks at its address's wait, then reads the users file and hashes the
 * password, and takes the map lock again only to record the outcome. The lock is let go in between
 * so that a slow hash holds up no session lookup. addUser and removeUser change only the file,
 * which each password check reads afresh, so no restart is needed.
 */
#include "web/front/sessions.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "platform/text.h"
#include "platform/username.h"

namespace ql::front {

namespace fs = std::filesystem;

namespace {

const char* const UsersFile = ".varnex-users";
constexpr auto LongestWait = std::chrono::seconds(60);

std::string randomHex() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  // Two digits a byte and the closing zero: 32 bytes fill 65 chars and give a string of 64.
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

// Sessions are found by a hash of the cookie value, so that looking one up
// takes no time that depends on how much of a guess is right.
std::string keyOf(const std::string& cookie) {
  unsigned char hash[crypto_generichash_BYTES];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(cookie.data()), cookie.size(),
                     nullptr, 0);
  // The key is raw bytes and may hold zeros, so its length is passed explicitly.
  return std::string(reinterpret_cast<const char*>(hash), sizeof hash);
}

// The users file's lines as name → hash.
std::map<std::string, std::string> readUsers(const fs::path& site) {
  // A missing file gives an empty map, and the later of two lines with one name wins. A line
  // without a colon is left out, so the next writeUsers drops it from the file.
  std::map<std::string, std::string> users;
  std::ifstream in(site / UsersFile);
  for (std::string line; std::getline(in, line);)
    if (std::size_t colon = line.find(':'); colon != std::string::npos)
      users[line.substr(0, colon)] = line.substr(colon + 1);
  return users;
}

// Replaces the users file at once: written beside it, then renamed.
bool writeUsers(const fs::path& site, const std::map<std::string, std::string>& users) {
  const fs::path file = site / UsersFile, fresh = site / (std::string(UsersFile) + ".new");
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::string text;
  for (const auto& [name, hash] : users) text += name + ":" + hash + "\n";
  // A short write counts as failure. The data is synced before the rename, so the real name does
  // not come to point at contents that have not reached the disk.
  const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
  // close stands first so that the descriptor is released even after a failed write; the rename
  // runs only when everything before it succeeded, and otherwise the old file stays.
  return ::close(fd) == 0 && written && ::rename(fresh.c_str(), file.c_str()) == 0;
}

// A hash no password matches, checked for names that are not users, so
// that a missing user takes as long as a wrong password.
const std::string& absentUserHash() {
  static const std::string hash = [] {
    char made[crypto_pwhash_STRBYTES] = "";
    const std::string secret = randomHex();
    if (crypto_pwhash_str(made, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
      made[0] = 0;
    return std::string(made);
  }();
  return hash;
}

}  // namespace

bool addUser(const fs::path& site, const std::string& name, const std::string& password) {
  if (sodium_init() < 0 || !isValidUserName(fromUtf8(name))) return false;
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return false;
  auto users = readUsers(site);
  users[name] = hash;
  return writeUsers(site, users);
}

bool removeUser(const fs::path& site, const std::string& name) {
  auto users = readUsers(site);
  // An unknown name erases nothing and ends here, with the file left unwritten.
  return users.erase(name) && writeUsers(site, users);
}

Sessions::Sessions(fs::path site, std::chrono::seconds idle) : site_(std::move(site)), idle_(idle) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium");
}

bool Sessions::passwordMatches(const std::string& user, const std::string& password) {
  const auto users = readUsers(site_);
  const auto found = users.find(user);
  const bool known = found != users.end() && isValidUserName(fromUtf8(user));
  std::lock_guard hashing(hashing_);
  const std::string& hash = known ? found->second : absentUserHash();
  // The verification stands before known on purpose: the other way round, && would skip the
  // hashing for unknown names and the answer would come sooner. known still decides, whatever the
  // hash says.
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0 && known;
}

Sessions::Login Sessions::login(const std::string& address, const std::string& user, const std::string& password,
                                std::string& cookie) {
  {
    std::lock_guard lock(mutex_);
    auto failed = failures_.find(address);
    // An attempt during the wait is turned away before any hashing and does not lengthen the wait.
    if (failed != failures_.end() && Clock::now() < failed->second.until) return Login::Wait;
  }
  const bool matches = passwordMatches(user, password);
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  // Runs before the failure is counted, so an address whose record has lapsed starts again from
  // one second.
  dropExpired(now);
  if (!matches) {
    Failures& f = failures_[address];
    f.count = std::min(f.count + 1, 16);
    // The wait doubles: 1, 2, 4, 8, 16, 32 seconds, then 64 cut to 60. Holding count at 16 keeps
    // the shift at 1 << 15 or less, well inside an int.
    f.until = now + std::min<std::chrono::seconds>(std::chrono::seconds(1 << (f.count - 1)), LongestWait);
    return Login::Refused;
  }
  failures_.erase(address);
  cookie = randomHex();
  // Only the hash of the cookie stays here; the value itself leaves through the caller's
  // reference.
  open_[keyOf(cookie)] = {{user, randomHex()}, now};
  return Login::Opened;
}

std::optional<Session> Sessions::find(const std::string& cookie) {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  auto found = open_.find(keyOf(cookie));
  if (found == open_.end()) return std::nullopt;
  // Checked here too, because dropExpired runs only during logins and an expired session may still
  // be in the map.
  if (now - found->second.lastUsed >= idle_) {
    open_.erase(found);
    return std::nullopt;
  }
  found->second.lastUsed = now;
  return found->second.session;
}

void Sessions::logout(const std::string& cookie) {
  std::lock_guard lock(mutex_);
  open_.erase(keyOf(cookie));
}

bool Sessions::tokenMatches(const Session& session, const std::string& token) {
  // sodium_memcmp reads the same number of bytes from both sides, so the sizes must agree first;
  // its time does not depend on where the tokens differ.
  return token.size() == session.token.size() && sodium_memcmp(token.data(), session.token.data(), token.size()) == 0;
}

// The caller holds mutex_. A failure record outlives its wait by LongestWait, so that the doubling
// goes on for an address that returns soon: after a first failure at 0 s the wait ends at 1 s and
// the record can go from 61 s.
void Sessions::dropExpired(Clock::time_point now) {
  std::erase_if(open_, [&](const auto& entry) { return now - entry.second.lastUsed >= idle_; });
  std::erase_if(failures_, [&](const auto& entry) { return now >= entry.second.until + LongestWait; });
}

}  // namespace ql::front
