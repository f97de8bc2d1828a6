// HTTP and routing: a libmicrohttpd daemon with a thread for each
// connection (so that one user's long request holds up nobody else), with
// the connection limits and timeout of the settings. It routes
//   GET  /            the login page, or the work page of a session
//   POST /login       user, password: opens a session (a cookie) or waits
//   POST /logout      token: ends the session
//   POST /            token, expr: the expression's reply from the user's worker
//   POST /upload      token and the upload form: the saver's result
//   GET  /Dump/NAME   a page a worker wrote into the site's Dump folder
// Everything but the login needs a session, and every POST but the login
// the session's form token (else 403). Bodies beyond the limit get 413 as
// soon as their length is known; forms are decoded as they arrive and an
// upload's bytes go straight to a temporary file.
#pragma once

#include <microhttpd.h>

#include <memory>

#include "web/front/pool.h"
#include "web/front/sessions.h"
#include "web/front/settings.h"

namespace ql::front {

struct Routes;

class HttpServer {
 public:
  HttpServer(const Settings& settings, WorkerPool& pool, Sessions& sessions);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;

  bool started() const { return daemon_ != nullptr; }
  unsigned port() const;

 private:
  std::unique_ptr<Routes> routes_;
  MHD_Daemon* daemon_ = nullptr;
};

}  // namespace ql::front
