// `cobranca serve`: the commands over HTTP, on the plain C interface, one database session per
// worker.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cobranca::serve {

struct ServeOptions {
  std::string listen = "127.0.0.1:8080";
  std::string db;
  std::string company = "1";
  std::string log_dir;
  std::string token_file;  // empty: loopback only, no authentication
  unsigned threads = 0;    // 0: one per processor, at least 4
  std::size_t max_body = 64u << 20;
  int timeout = 30;        // seconds a read or write may wait; a request body's whole time is 4 times that
  int drain_timeout = 30;  // seconds requests in flight may take after SIGTERM
};

// A route as served and as described in the OpenAPI document.
struct Route {
  const char* method;
  const char* path;  // OpenAPI form: /v1/remessa/{layout}
};
const std::vector<Route>& routes();
// The OpenAPI 3.1 description of the routes.
const char* openapi_json();

// Loopback addresses: 127.0.0.0/8, ::1, localhost.
bool is_loopback(const std::string& host);
// Splits "host:port" ("[::1]:8080" too); false when it cannot be read.
bool split_listen(const std::string& listen, std::string& host, int& port);

// The bearer tokens of a token file: one a line, '#' comments and blank lines skipped. Throws
// std::runtime_error for a file that others than its owner may read or change, that is no
// regular file, or that holds no token.
std::vector<std::string> read_token_file(const std::string& path);

// Runs the service until SIGTERM or SIGINT; answers the exit status.
int run(const ServeOptions& options);

}  // namespace cobranca::serve
