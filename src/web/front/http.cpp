/*
 * Answers the requests that libmicrohttpd hands to one callback, on a thread per connection. A GET
 * is answered in a single call; a POST passes through several, its PostRequest travelling in the
 * library's state pointer: beginPost checks and creates it, each piece of the body feeds the form
 * decoder and, for uploads, the temporary file, and the last call builds the reply. completed()
 * frees that state however the request ends. The settings, worker pool and sessions are shared by
 * all connection threads through Routes and must outlive the server.
 */
#include "web/front/http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "web/front/pages.h"
#include "web/front/uploads.h"

namespace ql::front {

// What the callback gets as its cls pointer. It holds only references, so it keeps none of the
// three alive.
struct Routes {
  const Settings& settings;
  WorkerPool& pool;
  Sessions& sessions;
};

namespace {

namespace fs = std::filesystem;

const char* const Html = "text/html; charset=utf-8";
const char* const CookieName = "varnex_session";
// The size of the decoder's working buffer, not a limit on a field: longer values reach keepField
// in pieces.
constexpr std::size_t PostBuffer = 16384;

enum class Route { Eval, Upload, Login, Logout, Unknown };

Route postRoute(std::string_view path) {
  if (path == "/") return Route::Eval;
  if (path == "/upload") return Route::Upload;
  if (path == "/login") return Route::Login;
  if (path == "/logout") return Route::Logout;
  return Route::Unknown;
}

// The fields each form may carry that the front end reads; others (the
// upload's file among them) are not kept.
const std::set<std::string>& keptFields(Route route) {
  // Built once, under the language's guard for local statics, and then only read, so connection
  // threads can share the sets without a lock.
  static const std::map<Route, std::set<std::string>> kept{{Route::Eval, {"token", "expr"}},
                                                           {Route::Upload, {"token"}},
                                                           {Route::Login, {"user", "password"}},
                                                           {Route::Logout, {"token"}}};
  static const std::set<std::string> none;
  auto found = kept.find(route);
  return found == kept.end() ? none : found->second;
}

// One POST on its way: its session, decoded fields and upload file.
struct PostRequest {
  // Stays at one heap address from beginPost to completed(), because the decoder holds a pointer
  // to it. session is a copy taken when the request began and serves until its reply.
  Route route = Route::Unknown;
  std::string cookie;
  std::optional<Session> session;
  std::map<std::string, std::string> fields;
  MHD_PostProcessor* decoder = nullptr;
  std::unique_ptr<UploadBody> upload;
  std::size_t received = 0;

  ~PostRequest() {
    if (decoder) MHD_destroy_post_processor(decoder);
  }
  std::string field(const std::string& name) const {
    auto found = fields.find(name);
    return found == fields.end() ? std::string() : found->second;
  }
  // False without a session, so a true result also means that session holds a value.
  bool tokenMatches() const { return session && Sessions::tokenMatches(*session, field("token")); }
};

// Called for each decoded piece of a field, hence the append: "1+2" may come as "1+" and "2".
// Pieces of one name are joined in the same way even if the form repeats it. Returning YES for
// fields that are not kept lets the decoding go on.
MHD_Result keepField(void* cls, MHD_ValueKind, const char* key, const char*, const char*, const char*,
                     const char* data, uint64_t, size_t size) {
  auto& request = *static_cast<PostRequest*>(cls);
  // A malformed form may hand over a part without a name, or no data.
  if (key && keptFields(request.route).contains(key) && data) request.fields[key].append(data, size);
  return MHD_YES;
}

struct Reply {
  int status;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers = {};
};

// The body is copied because replies are mostly temporaries. no-store keeps pages with a user's
// token and results out of caches.
MHD_Result send(MHD_Connection* c, const Reply& reply) {
  MHD_Response* r =
      MHD_create_response_from_buffer(reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
  MHD_add_response_header(r, "Content-Type", Html);
  MHD_add_response_header(r, "Cache-Control", "no-store");
  for (const auto& [name, value] : reply.headers) MHD_add_response_header(r, name.c_str(), value.c_str());
  const MHD_Result result = MHD_queue_response(c, unsigned(reply.status), r);
  MHD_destroy_response(r);
  return result;
}

Reply notFound() { return {MHD_HTTP_NOT_FOUND, message("Страница не найдена")}; }
Reply forbidden() { return {MHD_HTTP_FORBIDDEN, loginPage(message("Войдите в систему заново"))}; }
// After a 303 the browser fetches "/" with GET, so reloading the page does not post the login or
// logout again.
Reply seeOther(std::string cookie) { return {MHD_HTTP_SEE_OTHER, "", {{"Location", "/"}, {"Set-Cookie", cookie}}}; }

// "abc" gives "varnex_session=abc; HttpOnly; SameSite=Strict; Path=/". HttpOnly hides the cookie
// from page scripts and Strict from requests begun on other sites. Max-Age=0 makes the browser
// drop it at once; the path must be the same for that to hit the same cookie.
std::string cookieHeader(const std::string& value, bool ending) {
  return std::string(CookieName) + "=" + value + "; HttpOnly; SameSite=Strict; Path=/" + (ending ? "; Max-Age=0" : "");
}

// The address without its port, so that separate connections from one host look alike to
// Sessions::login. Empty when the address is unknown or of another family.
std::string clientAddress(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  char text[INET6_ADDRSTRLEN] = "";
  if (info && info->client_addr->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(info->client_addr)->sin_addr, text, sizeof text);
  else if (info && info->client_addr->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(info->client_addr)->sin6_addr, text, sizeof text);
  return text;
}

// A page name as workers write them: letters, digits, "_" and ".", not
// beginning with "." — never a path.
bool isPageName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
  return true;
}

// A regular file directly inside the site's Dump folder, opened without
// following links or waiting on special files.
MHD_Result serveDumpPage(MHD_Connection* c, const fs::path& site, std::string_view name) {
  if (!isPageName(name)) return send(c, notFound());
  const int dump = ::open((site / "Dump").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // The page is opened relative to the descriptor of Dump, so exchanging the folder after the
  // check changes nothing. O_NONBLOCK keeps the opening of a FIFO without a writer from hanging
  // the thread.
  const int fd = dump < 0 ? -1 : ::openat(dump, std::string(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (dump >= 0) ::close(dump);
  struct stat st;
  // The type is taken from the open descriptor rather than the path, so it describes the very file
  // that is sent. A failed open stops the test before st is read.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    return send(c, notFound());
  }
  MHD_Response* r = MHD_create_response_from_fd(uint64_t(st.st_size), fd);  // owns fd from here
  MHD_add_response_header(r, "Content-Type", Html);
  const MHD_Result result = MHD_queue_response(c, MHD_HTTP_OK, r);
  MHD_destroy_response(r);
  return result;
}

// Also hands back the cookie, which a logout needs to name its session. A missing or empty cookie
// is not looked up.
std::optional<Session> sessionOf(MHD_Connection* c, Sessions& sessions, std::string& cookie) {
  const char* value = MHD_lookup_connection_value(c, MHD_COOKIE_KIND, CookieName);
  cookie = value ? value : "";
  return cookie.empty() ? std::nullopt : sessions.find(cookie);
}

MHD_Result answerGet(Routes& routes, MHD_Connection* c, std::string_view path) {
  std::string cookie;
  const std::optional<Session> session = sessionOf(c, routes.sessions, cookie);
  // "/" is open to visitors without a session, who get the login page with status 200; the pages
  // under Dump answer them with 403.
  if (path == "/") return send(c, {MHD_HTTP_OK, session ? workPage(session->user, session->token, "", "") : loginPage("")});
  if (!path.starts_with("/Dump/")) return send(c, notFound());
  if (!session) return send(c, forbidden());
  return serveDumpPage(c, routes.settings.site, path.substr(6));
}

// Checks no form token, because there is no session yet to hold one. A refusal does not say
// whether the name or the password was wrong.
Reply answerLogin(Routes& routes, MHD_Connection* c, const PostRequest& request) {
  std::string cookie;
  switch (routes.sessions.login(clientAddress(c), request.field("user"), request.field("password"), cookie)) {
    case Sessions::Login::Opened: return seeOther(cookieHeader(cookie, false));
    case Sessions::Login::Wait:
      return {MHD_HTTP_TOO_MANY_REQUESTS, loginPage(message("Слишком много неудачных попыток: повторите вход позже"))};
    case Sessions::Login::Refused: break;
  }
  return {MHD_HTTP_FORBIDDEN, loginPage(message("Неверное имя пользователя или пароль"))};
}

// The reply to a complete POST body.
Reply answerPost(Routes& routes, MHD_Connection* c, PostRequest& request) {
  if (request.route == Route::Login) return answerLogin(routes, c, request);
  // From here on the session exists, which makes the dereference below valid.
  if (!request.tokenMatches()) return forbidden();
  const Session& session = *request.session;
  switch (request.route) {
    case Route::Logout:
      routes.sessions.logout(request.cookie);
      return seeOther(cookieHeader("", true));
    case Route::Upload: {
      // upload is not null here: beginPost creates it for this route.
      Answer saved = request.upload->save(session.user);
      return {saved.status, workPage(session.user, session.token, "", saved.html)};
    }
    // Only Eval is left: Login returned above, and beginPost turned Unknown away.
    default: {
      const std::string expr = request.field("expr");
      Answer answer = routes.pool.evaluate(session.user, expr);
      return {answer.status, workPage(session.user, session.token, expr, answer.html)};
    }
  }
}

// The first call of a POST: refused at once when too large, unknown or
// without a session; else its request state.
MHD_Result beginPost(Routes& routes, MHD_Connection* c, std::string_view path, void** state) {
  // An absent, unreadable or overflowing length leaves declared at 0 or reports an error, and the
  // request goes on; the running count in handle then limits it.
  const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  std::size_t declared = 0;
  if (length && std::from_chars(length, length + std::strlen(length), declared).ec == std::errc() &&
      declared > routes.settings.limits.maxBody)
    return send(c, {MHD_HTTP_CONTENT_TOO_LARGE, message("Слишком большой запрос")});
  auto request = std::make_unique<PostRequest>();
  request->route = postRoute(path);
  if (request->route == Route::Unknown) return send(c, notFound());
  // Checked before any of the body is taken, so a visitor without a session cannot fill a
  // temporary file.
  request->session = sessionOf(c, routes.sessions, request->cookie);
  if (request->route != Route::Login && !request->session) return send(c, forbidden());
  if (request->route == Route::Upload) request->upload = std::make_unique<UploadBody>();
  // The decoder is null when the body is of no form type. The fields then stay empty, so a login
  // is tried with empty values and other routes fail the token check.
  request->decoder = MHD_create_post_processor(c, PostBuffer, keepField, request.get());
  *state = request.release();
  return MHD_YES;
}

MHD_Result handle(void* cls, MHD_Connection* c, const char* url, const char* method, const char*, const char* data,
                  size_t* size, void** state) {
  Routes& routes = *static_cast<Routes*>(cls);
  const std::string_view path = url, verb = method;
  if (verb == "GET" || verb == "HEAD") return answerGet(routes, c, path);
  if (verb != "POST") return send(c, {MHD_HTTP_METHOD_NOT_ALLOWED, message("Метод не поддерживается")});
  if (!*state) return beginPost(routes, c, path, state);
  auto& request = *static_cast<PostRequest*>(*state);
  if (*size) {
    // MHD_NO closes the connection without a reply, as none can be queued while the body is still
    // arriving. Setting *size to 0 afterwards tells the library that the whole piece was used.
    request.received += *size;
    if (request.received > routes.settings.limits.maxBody) return MHD_NO;  // a chunked body past the limit
    if (request.upload && !request.upload->append(data, *size)) return MHD_NO;
    if (request.decoder && MHD_post_process(request.decoder, data, *size) != MHD_YES) return MHD_NO;
    *size = 0;
    return MHD_YES;
  }
  return send(c, answerPost(routes, c, request));
}

// The state is null for GET requests and for a POST refused in beginPost; deleting null does
// nothing.
void completed(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
  delete static_cast<PostRequest*>(*state);
  *state = nullptr;
}

}  // namespace

// The routes are made before the daemon starts, as requests may arrive before MHD_start_daemon
// returns. On failure daemon_ is null, which started() reports.
HttpServer::HttpServer(const Settings& settings, WorkerPool& pool, Sessions& sessions)
    : routes_(new Routes{settings, pool, sessions}) {
  const Limits& l = settings.limits;
  daemon_ = MHD_start_daemon(
      MHD_USE_AUTO | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION, 0, nullptr, nullptr, handle,
      routes_.get(), MHD_OPTION_SOCK_ADDR, &settings.address, MHD_OPTION_NOTIFY_COMPLETED, completed, nullptr,
      MHD_OPTION_CONNECTION_LIMIT, l.connections, MHD_OPTION_PER_IP_CONNECTION_LIMIT, l.perAddress,
      MHD_OPTION_CONNECTION_TIMEOUT, unsigned(l.connectionTimeout.count()), MHD_OPTION_END);
}

// The daemon stops in the body, before the members are destroyed, so no connection thread can
// still use routes_. Stopping waits for running requests.
HttpServer::~HttpServer() {
  if (daemon_) MHD_stop_daemon(daemon_);
}

// The port really bound, which differs from the settings when they ask for port 0; 0 without a
// daemon.
unsigned HttpServer::port() const {
  const MHD_DaemonInfo* info = daemon_ ? MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT) : nullptr;
  return info ? info->port : 0;
}

}  // namespace ql::front
