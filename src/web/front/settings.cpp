/*
 * Turns the command line and the site's quillane.ini into one Settings value. One table,
 * limitOptions, ties each limit's option to its ini key, its upper bound and its setter, and both
 * sources go through it and through the same number check. Command line limits are held back as
 * text until the site is known, then set over those of the ini file. A wrong value in the file
 * only costs a note, while one on the command line ends parsing with the usage text.
 */
#include "web/front/settings.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "platform/paths.h"
#include "platform/text.h"
#include "startup/config.h"

namespace ql::front {

namespace {

namespace fs = std::filesystem;

// The names, keys and defaults are written out by hand here: a change to limitOptions or to the
// defaults in Limits needs the same change in this text.
const char* const Usage =
    "usage: varnex-front [--listen ADDR:PORT] [--site DIR] [--worker PATH] [limits]\n"
    "       varnex-front --site DIR --add-user NAME      (the password is read from standard input)\n"
    "       varnex-front --site DIR --remove-user NAME\n"
    "limits (also read from the site's quillane.ini as the key in brackets):\n"
    "  --worker-idle SECONDS         an idle worker ends after this (WEBIDLE, default 300)\n"
    "  --request-cap SECONDS         a request running longer ends its worker (WEBCAP, default 60)\n"
    "  --max-body BYTES              larger request bodies are refused (WEBBODY, default 16777216)\n"
    "  --connections N               open connections in all (WEBCONN, default 256)\n"
    "  --per-address N               open connections from one address (WEBPERADDR, default 32)\n"
    "  --connection-timeout SECONDS  an idle connection is closed after this (WEBTIMEOUT, default 30)\n"
    "  --session-idle SECONDS        an unused login ends after this (WEBSESSION, default 1800)\n"
    "  --worker-memory MB            a worker's address space; an evaluation that needs more\n"
    "                                ends with the out-of-memory error (WEBMEM, default 1024)\n";

// A whole decimal number in 1…max.
std::optional<unsigned long long> positive(std::string_view text, unsigned long long max) {
  unsigned long long n = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars takes no sign or leading space and reports overflow as an error. It stops quietly
  // at the first non-digit, so the check of end is what refuses "12x".
  if (error != std::errc() || end != text.data() + text.size() || n < 1 || n > max) return std::nullopt;
  return n;
}

// Each limit: its option, its key in quillane.ini and how a value is set.
struct LimitOption {
  const char* option;
  const char16_t* key;
  // The largest value allowed, itself included. It is checked before set runs, so the setters'
  // narrowing casts lose nothing: 100000 fits an unsigned.
  unsigned long long max;
  std::function<void(Limits&, unsigned long long)> set;
};

const std::vector<LimitOption>& limitOptions() {
  using std::chrono::seconds;
  constexpr unsigned long long Day = 86400;
  // Built once and never changed, so the addresses of its entries stay good; parseCommandLine
  // keeps them as map keys.
  static const std::vector<LimitOption> options{
      {"--worker-idle", u"WEBIDLE", Day, [](Limits& l, auto n) { l.workerIdle = seconds(n); }},
      {"--request-cap", u"WEBCAP", Day, [](Limits& l, auto n) { l.requestCap = seconds(n); }},
      {"--max-body", u"WEBBODY", 1ull << 40, [](Limits& l, auto n) { l.maxBody = std::size_t(n); }},
      {"--connections", u"WEBCONN", 100000, [](Limits& l, auto n) { l.connections = unsigned(n); }},
      {"--per-address", u"WEBPERADDR", 100000, [](Limits& l, auto n) { l.perAddress = unsigned(n); }},
      {"--connection-timeout", u"WEBTIMEOUT", Day, [](Limits& l, auto n) { l.connectionTimeout = seconds(n); }},
      {"--session-idle", u"WEBSESSION", Day, [](Limits& l, auto n) { l.sessionIdle = seconds(n); }},
      {"--worker-memory", u"WEBMEM", 1ull << 22, [](Limits& l, auto n) { l.workerMemory = n; }},
  };
  return options;
}

// The limits the site's quillane.ini sets; wrong values are skipped with a note.
void readSiteLimits(const fs::path& site, Limits& limits) {
  std::ifstream in(site / "quillane.ini", std::ios::binary);
  // A site without the file keeps the limits as they are.
  if (!in) return;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Text config = ConfigText(decodeTextFile(bytes));
  for (const LimitOption& o : limitOptions()) {
    const std::string value = toUtf8(GetIniValue(config, o.key));
    // A key without a value counts as not set and gets no note.
    if (value.empty()) continue;
    if (auto n = positive(value, o.max)) o.set(limits, *n);
    else std::fprintf(stderr, "varnex-front: quillane.ini: неверен параметр %s\n", toUtf8(o.key).c_str());
  }
}

// "ADDR:PORT" with an IPv4 address and a port 0…65535.
bool parseListen(const std::string& listen, Settings& s) {
  const std::size_t colon = listen.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string port = listen.substr(colon + 1);
  // Port 0, which asks the system to pick a free port, needs its own case because positive starts
  // at 1.
  auto number = port == "0" ? std::optional<unsigned long long>(0) : positive(port, 65535);
  s.host = listen.substr(0, colon);
  s.address.sin_family = AF_INET;
  // inet_pton reads only dotted numbers and looks up no names, so "localhost:8080" and ":8080" are
  // both refused. The host is already stored by then, so after a false return the settings are
  // partly filled.
  if (!number || inet_pton(AF_INET, s.host.c_str(), &s.address.sin_addr) != 1) return false;
  s.address.sin_port = htons(uint16_t(*number));
  return true;
}

// Returns false in every case, so that a caller can print the text and fail in one statement.
bool usage() {
  std::fputs(Usage, stderr);
  return false;
}

}  // namespace

const char* usageText() { return Usage; }

bool parseCommandLine(int argc, char** argv, Settings& s) {
  s.site = homeFolder();
  // The default worker is the varnex beside the running program, whatever the current folder. This
  // form of read_symlink throws when the link cannot be read.
  s.worker = fs::read_symlink("/proc/self/exe").parent_path() / "varnex";
  std::string listen = "127.0.0.1:8080";
  // Limits wait here as text, since --site may come after them and its ini file must be read
  // first. With WEBCAP=120 in the file, "--request-cap 90 --site DIR" ends with 90. A repeated
  // option keeps its last value.
  std::map<const LimitOption*, std::string> given;
  // Options come in pairs of name and value, hence the step of two.
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    // Help takes no value, so it is tested before the check for a missing one. It returns at once,
    // with later arguments unread and the ini file unopened.
    if (option == "--help") {
      s.task = Settings::Task::Help;
      return true;
    }
    if (i + 1 >= argc) return usage();
    const std::string value = argv[i + 1];
    if (option == "--listen") listen = value;
    else if (option == "--site") s.site = value;
    else if (option == "--worker") s.worker = value;
    else if (option == "--add-user") s.task = Settings::Task::AddUser, s.userName = value;
    else if (option == "--remove-user") s.task = Settings::Task::RemoveUser, s.userName = value;
    else {
      const LimitOption* limit = nullptr;
      for (const LimitOption& o : limitOptions())
        if (option == o.option) limit = &o;
      if (!limit) return usage();
      given[limit] = value;
    }
  }
  if (!parseListen(listen, s)) return usage();
  readSiteLimits(s.site, s.limits);
  // The map is ordered by address, not by the command line; that does no harm, as each entry sets
  // a field of its own.
  for (const auto& [limit, value] : given) {
    auto n = positive(value, limit->max);
    if (!n) return usage();
    limit->set(s.limits, *n);
  }
  return true;
}

}  // namespace ql::front
