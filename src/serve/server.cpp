/*
 * Puts the library's C interface behind HTTP. run checks the address, the tokens and the database,
 * then blocks in the listener until a signal or a failure ends it. A request passes the token
 * check and reaches the handler of its route, which calls the library on the session of its worker
 * thread and answers with JSON or a streamed file; the logger then writes a line and feeds the
 * metrics. What the handler knows of the request reaches the logger through a thread-local. The
 * database name and the open options are globals that must be set before the first session is
 * opened.
 */
#include "serve/server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "cobranca/cobranca_c.h"

namespace cobranca::serve {

// The single table of routes: Service::install registers handlers from it and --routes prints it.
// The order of the {name} parts fixes the indexes of req.matches. A new GET path that Service::get
// does not name would fall into its explain branch, and a new POST path would go to inspect and be
// treated as a dump.
const std::vector<Route>& routes() {
  static const std::vector<Route> r = {
      {"GET", "/v1/layouts"},
      {"POST", "/v1/remessa/{layout}"},
      {"POST", "/v1/retorno/{layout}"},
      {"POST", "/v1/validate/{layout}"},
      {"POST", "/v1/dump/{layout}"},
      {"GET", "/v1/explain/{layout}/{occurrence}"},
      {"GET", "/healthz"},
      {"GET", "/readyz"},
      {"GET", "/metrics"},
      {"GET", "/openapi.json"},
  };
  return r;
}

bool is_loopback(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  in_addr a{};
  return inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

// Cuts at the last colon, so an IPv6 address keeps its own: [::1]:8080 gives host ::1 and port
// 8080. On false, host may already have been overwritten, so callers must not use it as a valid
// address.
bool split_listen(const std::string& listen, std::string& host, int& port) {
  const std::size_t colon = listen.rfind(':');
  if (colon == std::string::npos || colon + 1 >= listen.size()) return false;
  host = listen.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) return false;
  const std::string p = listen.substr(colon + 1);
  // Five digits at most keep stoi within an int: 99999 still converts and is then refused by the
  // range check below. A sign or a space fails the digit test.
  if (!std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }) || p.size() > 5) return false;
  port = std::stoi(p);
  return port <= 65535;
}

// Returns the tokens in file order, one a line, without surrounding blanks; empty lines and lines
// starting with # are skipped. Each failure is thrown with the path in its text, which run prints
// before it gives up.
std::vector<std::string> read_token_file(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0)
    throw std::runtime_error("token file " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw std::runtime_error("token file " + path + " is no regular file");
  // One permission bit for group or others is enough to fail: 0640 is refused for its group read
  // bit, while 0600 and 0400 pass.
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    throw std::runtime_error("token file " + path + " may be read or changed by others than its owner (chmod 600 " +
                             path + ")");
  std::ifstream in(path);
  if (!in) throw std::runtime_error("token file " + path + " cannot be read");
  std::vector<std::string> tokens;
  std::string line;
  while (std::getline(in, line)) {
    // getline leaves the \r of a CRLF line end in place, so it is trimmed like a blank; otherwise
    // it would become part of the token.
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    const auto last = line.find_last_not_of(" \t\r");
    tokens.push_back(line.substr(first, last - first + 1));
  }
  // An empty list would switch the check off in Service::authorized, so a file of comments alone
  // has to fail here.
  if (tokens.empty()) throw std::runtime_error("token file " + path + " holds no token");
  return tokens;
}

namespace {

using nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// ---- the handles: one database session per worker thread ----

struct HandleCloser {
  void operator()(::cobranca_handle* h) const { cobranca_close(h); }
};
using Handle = std::unique_ptr<::cobranca_handle, HandleCloser>;

// This and g_open_options are written by run before the listener starts and only read afterwards,
// which is why the workers share them without a lock.
std::string g_db;
std::string g_open_options;

// The worker's handle, opened on its first request; nullptr with the message when it cannot be.
::cobranca_handle* worker_handle(std::string& message) {
  // Each pool thread keeps its own session until the thread ends, so calls on a handle need no
  // lock.
  thread_local Handle handle;
  if (handle) return handle.get();
  ::cobranca_handle* h = nullptr;
  const int rc = cobranca_open(g_db.c_str(), g_open_options.c_str(), &h);
  // Takes ownership before rc is looked at: a failed open may still hand back a handle, which
  // carries the message and has to be closed.
  Handle opened(h);
  if (rc != COBRANCA_C_OK) {
    // Assigning to the string copies the text before opened closes the handle on return.
    message = h ? cobranca_errmsg(h) : "cannot open a session";
    return nullptr;
  }
  // Stored only after success, so a worker whose open failed tries again on its next request.
  handle = std::move(opened);
  return handle.get();
}

// ---- metrics ----

constexpr std::array<double, 12> kBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 10};

// Counters shared by the workers. The mutex guards the two maps; the two atomics stand outside it
// because the handlers add to them directly.
struct Metrics {
  std::mutex mutex;
  std::map<std::pair<std::string, int>, unsigned long long> requests;  // (route, status)
  struct Histogram {
    std::array<unsigned long long, kBuckets.size()> buckets{};
    unsigned long long count = 0;
    double sum = 0;
  };
  std::map<std::string, Histogram> durations;  // by route
  std::atomic<unsigned long long> lines_imported{0};
  std::atomic<unsigned long long> records_written{0};

  // Counts one answer in both maps under one lock. Buckets are cumulative, as Prometheus expects:
  // 0.03 s adds one to the seven buckets from 0.05 to 10 and leaves the five smaller ones alone. A
  // request of more than 10 s shows only in count and sum.
  void observe(const std::string& route, int status, double seconds) {
    std::lock_guard lock(mutex);
    ++requests[{route, status}];
    Histogram& h = durations[route];
    for (std::size_t i = 0; i < kBuckets.size(); ++i)
      if (seconds <= kBuckets[i]) ++h.buckets[i];
    ++h.count;
    h.sum += seconds;
  }

  // Renders the counters in the Prometheus text format. The lock is held throughout, so requests
  // and durations belong to the same moment. Route labels come from the route table or are
  // "(none)", not from the client's path; that keeps the number of series small and the labels
  // free of quotes.
  std::string text() {
    std::lock_guard lock(mutex);
    std::string s;
    char buf[512];
    s += "# HELP cobranca_http_requests_total Requests answered, by route and status.\n";
    s += "# TYPE cobranca_http_requests_total counter\n";
    for (const auto& [key, n] : requests) {
      std::snprintf(buf, sizeof buf, "cobranca_http_requests_total{route=\"%s\",status=\"%d\"} %llu\n", key.first.c_str(),
                    key.second, n);
      s += buf;
    }
    s += "# HELP cobranca_http_request_duration_seconds Time from a request's headers to its answer.\n";
    s += "# TYPE cobranca_http_request_duration_seconds histogram\n";
    for (const auto& [route, h] : durations) {
      for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        std::snprintf(buf, sizeof buf, "cobranca_http_request_duration_seconds_bucket{route=\"%s\",le=\"%g\"} %llu\n",
                      route.c_str(), kBuckets[i], h.buckets[i]);
        s += buf;
      }
      // The +Inf bucket holds all observations by definition, so it repeats count.
      std::snprintf(buf, sizeof buf,
                    "cobranca_http_request_duration_seconds_bucket{route=\"%s\",le=\"+Inf\"} %llu\n"
                    "cobranca_http_request_duration_seconds_sum{route=\"%s\"} %.6f\n"
                    "cobranca_http_request_duration_seconds_count{route=\"%s\"} %llu\n",
                    route.c_str(), h.count, route.c_str(), h.sum, route.c_str(), h.count);
      s += buf;
    }
    s += "# HELP cobranca_return_lines_imported_total Lines of return files read.\n";
    s += "# TYPE cobranca_return_lines_imported_total counter\n";
    s += "cobranca_return_lines_imported_total " + std::to_string(lines_imported.load()) + "\n";
    s += "# HELP cobranca_remittance_records_written_total Records of remittance files written.\n";
    s += "# TYPE cobranca_remittance_records_written_total counter\n";
    s += "cobranca_remittance_records_written_total " + std::to_string(records_written.load()) + "\n";
    return s;
  }
};

Metrics g_metrics;

// What the worker knows of the request it answers, for the log line and the metrics.
struct RequestState {
  Clock::time_point start;
  std::string route = "(none)";
  // -1 means not streamed; the logger then takes the size of res.body.
  long long bytes = -1;  // a streamed answer's size
};
// Works because httplib runs the pre-routing handler, the route's handler and the logger of a
// request on the same thread.
thread_local RequestState t_request;

// ---- answers ----

void json_answer(httplib::Response& res, int status, ordered_json body) {
  res.status = status;
  res.set_content(body.dump() + "\n", "application/json");
}

void error_answer(httplib::Response& res, int status, const std::string& message) {
  json_answer(res, status, ordered_json{{"error", message}, {"status", status}});
}

// Result codes not listed here count as a failure of the service and give 500. For 409 and 422
// call_failed adds a title and a further text to the body.
int http_status(int rc) {
  switch (rc) {
    case COBRANCA_C_OK: return 200;
    case COBRANCA_C_BAD_INPUT: return 400;
    case COBRANCA_C_NOT_FOUND: return 404;
    case COBRANCA_C_QUESTION: return 409;
    case COBRANCA_C_REFUSED: return 422;
    default: return 500;
  }
}

// Texts with a file of the request's folder named as the client knows it.
std::string renamed(std::string text, const std::string& path, const std::string& name) {
  // An empty path would be found at each position, and the loop below would not end.
  if (path.empty()) return text;
  // The search goes on behind the inserted name, so a name that contains the path itself is not
  // replaced again.
  for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at + name.size()))
    text.replace(at, path.size(), name);
  return text;
}

// The error answer of a call that failed on the handle.
void call_failed(httplib::Response& res, ::cobranca_handle* h, int rc, const std::string& path = {},
                 const std::string& name = {}) {
  const int status = http_status(rc);
  // The library's message may name the file by its path in the temporary folder; the client gets
  // the name it knows instead. With the default empty path the message stays as it is.
  ordered_json body{{"error", renamed(cobranca_errmsg(h), path, name)}, {"status", status}};
  if (rc == COBRANCA_C_REFUSED) {
    body["title"] = cobranca_errtitle(h);
    body["text"] = cobranca_errtext(h);
  } else if (rc == COBRANCA_C_QUESTION) {
    body["title"] = cobranca_errtitle(h);
    body["question"] = cobranca_errtext(h);
  }
  json_answer(res, status, std::move(body));
}

// Options of a call from the query: only the names the route takes; unknown names and values
// that would break a line are refused.
bool call_options(const httplib::Request& req, httplib::Response& res, std::initializer_list<const char*> allowed,
                  std::string& options) {
  // Turns the query into the name=value lines the C interface takes. On false the 400 is already
  // in res and the caller only has to return; options may then hold the lines of earlier
  // parameters.
  for (const auto& [name, value] : req.params) {
    if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return name == a; })) {
      error_answer(res, 400, "unknown parameter " + name);
      return false;
    }
    // A line break would start an option of its own: layout_index with the value "1\nsave=1" would
    // slip save past the list of allowed names. A zero byte would cut the options short, since
    // they are passed on through c_str(). Names need no such test, as they must equal an allowed
    // one.
    if (value.find_first_of("\r\n") != std::string::npos || value.find('\0') != std::string::npos) {
      error_answer(res, 400, "parameter " + name + " holds a line break");
      return false;
    }
    options += name + "=" + value + "\n";
  }
  return true;
}

// A private folder of one request (mkdtemp), removed when the last of its users lets go.
class RequestFolder {
 public:
  RequestFolder() {
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string, and creates
    // the folder for its owner alone.
    std::string pattern = (std::filesystem::temp_directory_path() / "cobranca-serve-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder: " + std::string(std::strerror(errno)));
    path_ = pattern;
  }
  ~RequestFolder() {
    std::error_code ignored;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the folder while the other object still uses it; sharing goes through
  // shared_ptr.
  RequestFolder(const RequestFolder&) = delete;
  RequestFolder& operator=(const RequestFolder&) = delete;
  // The name is joined unchecked, and an absolute one would replace the folder altogether, so
  // callers pass plain names; retorno tests the client's name before it gets here.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Receives the body into a file of the request's folder, without holding it whole.
int receive_body(const httplib::ContentReader& reader, const std::string& path, int deadline_seconds,
                 std::size_t limit, std::string& problem) {
  // The result is 200 or the status to answer with; in the second case problem holds the message.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    problem = "cannot create a temporary file: " + std::string(std::strerror(errno));
    return 500;
  }
  // Bounds the body as a whole. The read timeout set in install bounds only a single wait, so a
  // client sending a few bytes at a time would pass it for as long as it liked.
  const auto deadline = Clock::now() + std::chrono::seconds(deadline_seconds);
  bool write_failed = false, too_slow = false, too_large = false;
  std::size_t received = 0;
  // Returning false stops the reader, which then reports just false; the flag set beforehand keeps
  // the reason.
  const bool read = reader([&](const char* data, std::size_t size) {
    if (Clock::now() > deadline) {
      too_slow = true;
      return false;
    }
    // Counting is needed even after body_too_large, because a chunked body announces no length. A
    // body of exactly limit bytes passes; the piece that crosses the limit is not written.
    received += size;
    if (received > limit) {
      too_large = true;
      return false;
    }
    if (std::fwrite(data, 1, size, f) != size) {
      write_failed = true;
      return false;
    }
    return true;
  });
  // Buffered data is written out here, so a full disk may show only now. The file is closed before
  // each of the returns below.
  if (std::fclose(f) != 0) write_failed = true;
  // The flags are asked before read, since a stopped reader also gives false and a 413, 408 or 500
  // would otherwise turn into a 400.
  if (too_large) {
    problem = "the request body is larger than the limit";
    return 413;
  }
  if (too_slow) {
    problem = "the request body took too long";
    return 408;
  }
  if (write_failed) {
    problem = "cannot write a temporary file: " + std::string(std::strerror(errno));
    return 500;
  }
  if (!read) {
    problem = "the request body could not be read";
    return 400;
  }
  return 200;
}

// Streams a file of the request's folder as the answer; the folder goes when it is sent.
void file_answer(httplib::Response& res, std::shared_ptr<RequestFolder> folder, const std::string& path,
                 const std::string& content_type) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // Failures here are thrown, not answered: the exception handler set in install turns them into a
  // 500.
  if (ec) throw std::runtime_error("cannot read the answer: " + ec.message());
  // Unlike unique_ptr, shared_ptr calls its deleter for a null pointer too, hence the test inside
  // it.
  auto file = std::shared_ptr<std::FILE>(std::fopen(path.c_str(), "rb"), [](std::FILE* f) {
    if (f) std::fclose(f);
  });
  if (!file) throw std::runtime_error("cannot read the answer: " + std::string(std::strerror(errno)));
  // res.body stays empty for a streamed answer, so the logger needs the size from here.
  t_request.bytes = static_cast<long long>(size);
  res.status = 200;
  // httplib calls the first lambda again and again, with the offset reached, until size bytes are
  // sent. The second does nothing when called; its captures keep the folder and the open file
  // alive as long as the response holds it, after which the file is closed and the folder removed.
  res.set_content_provider(
      static_cast<std::size_t>(size), content_type,
      [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        char buffer[1 << 16];
        // Seeking on each call makes the offset asked for count, not the position the last read
        // left behind.
        if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0) return false;
        // One call sends at most 64 KiB; a shorter piece is fine, as the next call continues
        // behind it.
        const std::size_t got = std::fread(buffer, 1, std::min(length, sizeof buffer), file.get());
        // Nothing read means the file ended before the announced size; false breaks off the
        // answer.
        if (got == 0) return false;
        return sink.write(buffer, got);
      },
      [folder, file](bool) {});
}

std::string header_or(const httplib::Request& req, const char* name) {
  return req.has_header(name) ? req.get_header_value(name) : std::string();
}

// Finds type at any place and in any case: "Text/CSV; charset=utf-8" mentions text/csv. The caller
// must give type in lower case. Preferences in an Accept header are not weighed.
bool mentions(const std::string& header, const char* type) {
  std::string h = header;
  std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return h.find(type) != std::string::npos;
}

std::string utc_now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  // gmtime would share one buffer among the workers, who log at the same time; gmtime_r fills the
  // local tm.
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// ---- the service ----

// SIGTERM closes the listening socket only: the workers then finish what they have (answers being
// sent included, which Server::stop would cut short) before listen returns.
class Listener : public httplib::Server {
 public:
  void stop_accepting() {
    // httplib keeps the listening socket in a protected member, which is why this is a subclass.
    // shutdown wakes the blocked accept but leaves the descriptor taken, so its number cannot go
    // to another file while the listener still holds it.
    const socket_t s = svr_sock_;
    if (s != INVALID_SOCKET) ::shutdown(s, SHUT_RDWR);
  }
};

// Holds the handlers and what they share: the options and the token digests. Both are complete
// before listening starts and only read afterwards, so no lock is needed. The installed handlers
// keep a pointer to this object, which therefore has to live until the listener has returned.
class Service {
 public:
  explicit Service(const ServeOptions& o) : options_(o) {}

  // Adds digests to those already there. Call it before listening, and after sodium_init.
  void set_tokens(const std::vector<std::string>& tokens) {
    for (const auto& t : tokens) digests_.push_back(digest(t));
  }

  void install(httplib::Server& svr) {
    svr.set_payload_max_length(options_.max_body);
    svr.set_read_timeout(options_.timeout, 0);
    svr.set_write_timeout(options_.timeout, 0);
    // A kept connection occupies its worker even while idle, so it is given up after 5 seconds
    // without a new request.
    svr.set_keep_alive_timeout(5);
    svr.set_keep_alive_max_count(1000);
    // With 2 processors this still gives 4 workers, as it does when hardware_concurrency answers 0
    // for unknown. run repeats the expression for its start message, so the two have to change
    // together.
    const unsigned threads = options_.threads ? options_.threads : std::max(4u, std::thread::hardware_concurrency());
    // httplib takes ownership of the pool and deletes it.
    svr.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };

    svr.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      // The thread still holds the state of its previous request, so it is reset before authorized
      // can refuse and the logger run.
      t_request = RequestState{Clock::now(), "(none)", -1};
      return authorized(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                  : httplib::Server::HandlerResponse::Handled;
    });
    // httplib comes here for each error status, also for errors the handlers have answered. Those
    // have a body and are left alone; only httplib's own bare refusals get the JSON form.
    svr.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
      if (!res.body.empty() || res.content_length_ > 0) return httplib::Server::HandlerResponse::Unhandled;
      const int status = res.status;
      std::string message = "the request cannot be read";
      if (status == 404) message = "no such route";
      if (status == 405) message = "the route does not take this method";
      if (status == 413) message = "the request body is larger than the limit";
      if (status >= 500) message = "the service failed";
      error_answer(res, status, message);
      return httplib::Server::HandlerResponse::Handled;
    }));
    // What RequestFolder and file_answer throw ends here as a 500 with the exception's text.
    svr.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
      std::string message = "unknown error";
      try {
        std::rethrow_exception(ep);
      } catch (const std::exception& e) {
        message = e.what();
      } catch (...) {
      }
      error_answer(res, 500, message);
    });
    // Requests refused by the token check or matching no route are counted too, under the route
    // "(none)".
    svr.set_logger([](const httplib::Request& req, const httplib::Response& res) {
      const double seconds = std::chrono::duration<double>(Clock::now() - t_request.start).count();
      const long long bytes = t_request.bytes >= 0 ? t_request.bytes : static_cast<long long>(res.body.size());
      g_metrics.observe(t_request.route, res.status, seconds);
      // A path's control characters would forge lines of their own.
      std::string path = req.path;
      // httplib has already decoded the path, so a %0A sent by the client is a real line break by
      // now.
      for (char& c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
      std::fprintf(stderr, "%s %s %s %s %d %lld bytes %.1f ms\n", utc_now().c_str(), req.method.c_str(), path.c_str(),
                   t_request.route.c_str(), res.status, bytes, seconds * 1000);
    });

    // Builds a regular expression from each table path: /v1/remessa/{layout} becomes
    // /v1/remessa/([^/]+), whose group arrives as req.matches[1].
    for (const Route& r : routes()) {
      const std::string route = r.path;
      // {name} matches one path segment.
      std::string pattern;
      for (std::size_t i = 0; i < route.size(); ++i) {
        if (route[i] == '{') {
          pattern += "([^/]+)";
          // i lands on the closing brace and the loop's ++i steps over it, which drops the name.
          // Each opening brace in the table therefore needs its closing one.
          i = route.find('}', i);
        } else if (route[i] == '.') {
          // An unescaped dot would match any character, so /openapi.json would also answer to
          // /openapiXjson.
          pattern += "\\.";
        } else {
          pattern += route[i];
        }
      }
      const bool post = std::strcmp(r.method, "POST") == 0;
      if (post && (route == "/v1/remessa/{layout}" || route == "/v1/retorno/{layout}")) {
        // Asking for a ContentReader leaves the body unread until receive_body stores it. route is
        // captured by value because the loop's variable is gone when a request arrives.
        svr.Post(pattern, [this, route](const httplib::Request& req, httplib::Response& res,
                                        const httplib::ContentReader& reader) {
          t_request.route = route;
          if (route == "/v1/remessa/{layout}")
            remessa(req, res, reader);
          else
            retorno(req, res, reader);
        });
      } else if (post) {
        // Without a reader httplib collects the body in req.body before it calls the handler.
        svr.Post(pattern, [this, route](const httplib::Request& req, httplib::Response& res) {
          t_request.route = route;
          inspect(route, req, res);
        });
      } else {
        svr.Get(pattern, [this, route](const httplib::Request& req, httplib::Response& res) {
          t_request.route = route;
          get(route, req, res);
        });
      }
    }
  }

 private:
  using Digest = std::array<unsigned char, crypto_generichash_BYTES>;
  // Gives tokens of different lengths the same size, as sodium_memcmp needs, and means that
  // Service keeps no token text.
  static Digest digest(const std::string& token) {
    Digest d{};
    crypto_generichash(d.data(), d.size(), reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return d;
  }

  // The probes and the description are open; everything else needs a token when tokens are set.
  bool authorized(const httplib::Request& req, httplib::Response& res) const {
    // No digests means no token file was given; run allows that only on a loopback address.
    if (digests_.empty()) return true;
    if (req.path == "/healthz" || req.path == "/readyz" || req.path == "/openapi.json") return true;
    const std::string auth = header_or(req, "Authorization");
    constexpr std::string_view kBearer = "Bearer ";
    // With <=, a header of "Bearer " and nothing behind it is refused too.
    if (auth.size() <= kBearer.size() || auth.compare(0, kBearer.size(), kBearer) != 0) {
      res.set_header("WWW-Authenticate", "Bearer");
      error_answer(res, 401, "a bearer token is needed (Authorization: Bearer TOKEN)");
      return false;
    }
    // Digests of equal length compared in constant time, every token compared.
    const Digest given = digest(auth.substr(kBearer.size()));
    bool match = false;
    // Stopping at the first match would let the time taken tell where in the list the token
    // stands.
    for (const Digest& d : digests_) match |= sodium_memcmp(given.data(), d.data(), d.size()) == 0;
    if (!match) {
      error_answer(res, 403, "the bearer token is not known");
      return false;
    }
    return true;
  }

  // A body announced larger than the limit is refused before it is read.
  int body_too_large(const httplib::Request& req, httplib::Response& res) const {
    // Gives 0 to go on, or 413 with the answer already in res. A missing length also gives 0; the
    // count in receive_body then enforces the limit.
    const std::string length = header_or(req, "Content-Length");
    if (length.empty() || std::strtoull(length.c_str(), nullptr, 10) <= options_.max_body) return 0;
    error_answer(res, 413, "the request body is larger than the limit");
    // The body is left unread on this connection, so the client is told not to send another
    // request on it.
    res.set_header("Connection", "close");
    return 413;
  }

  ::cobranca_handle* handle(httplib::Response& res) {
    // On null the 500 with the message is already in res, and the caller only has to return.
    std::string message;
    ::cobranca_handle* h = worker_handle(message);
    if (!h) error_answer(res, 500, message);
    return h;
  }

  void remessa(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    std::string options;
    // The query is checked before the body is read, so a wrong parameter costs no upload.
    if (!call_options(req, res, {"layout_index"}, options)) return;
    const bool csv = mentions(header_or(req, "Content-Type"), "text/csv");
    // call_options does not let rows through here, so this line can come from the Content-Type
    // alone.
    if (csv) options += "rows=csv\n";
    // Shared because file_answer passes it on to the response, which outlives this function. On an
    // early return the last reference goes here and the folder with it.
    auto folder = std::make_shared<RequestFolder>();
    const std::string request = folder->file(csv ? "request.csv" : "request.json");
    std::string problem;
    if (const int got = body_too_large(req, res); got) return;
    // The whole body gets four times the wait allowed for one read: a timeout of 30 gives 120
    // seconds.
    if (const int got = receive_body(reader, request, options_.timeout * 4, options_.max_body, problem); got != 200)
      return error_answer(res, got, problem);
    ::cobranca_handle* h = handle(res);
    if (!h) return;
    const std::string layout = req.matches[1];
    const std::string output = folder->file("remessa.out");
    const int rc = cobranca_remessa_file(h, layout.c_str(), request.c_str(), output.c_str(), options.c_str());
    // The client gave the file no name, so its path becomes the word request in the message.
    if (rc != COBRANCA_C_OK) return call_failed(res, h, rc, request, "request");
    g_metrics.records_written += static_cast<unsigned long long>(cobranca_count(h));
    res.set_header("Content-Disposition", "attachment; filename=\"" + layout + ".REM\"");
    file_answer(res, folder, output, "application/octet-stream");
  }

  void retorno(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    std::string options;
    if (!call_options(req, res, {"bank", "account", "layout_index", "file_name", "save", "yes", "tolerant", "log_id"},
                      options))
      return;
    std::string name = req.has_param("file_name") ? req.get_param_value("file_name") : "RETORNO.RET";
    // The name becomes a path in the request's folder: a separator or ".." would lead out of it,
    // and rows.out is the file the answer is written to.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
        name == "rows.out")
      return error_answer(res, 400, "file_name " + name + " is no plain file name");
    // The importer checks the name it is given; the file lives in the request's folder alone.
    std::string kept;
    // Rebuilds the options without file_name, which the library gets as the last part of the
    // file's path instead. The string filled by call_options served only to check the query.
    for (const auto& [param, value] : req.params)
      if (param != "file_name") kept += param + "=" + value + "\n";
    const bool csv = mentions(header_or(req, "Accept"), "text/csv");
    if (csv) kept += "format=csv\n";
    auto folder = std::make_shared<RequestFolder>();
    const std::string file = folder->file(name);
    std::string problem;
    if (const int got = body_too_large(req, res); got) return;
    if (const int got = receive_body(reader, file, options_.timeout * 4, options_.max_body, problem); got != 200)
      return error_answer(res, got, problem);
    ::cobranca_handle* h = handle(res);
    if (!h) return;
    const std::string layout = req.matches[1];
    const std::string output = folder->file("rows.out");
    const int rc = cobranca_retorno_file(h, layout.c_str(), file.c_str(), output.c_str(), kept.c_str());
    // Added before rc is looked at, so the count after a failed call goes in as well; remessa adds
    // its records only after success.
    g_metrics.lines_imported += static_cast<unsigned long long>(cobranca_count(h));
    if (rc != COBRANCA_C_OK) return call_failed(res, h, rc, file, name);
    file_answer(res, folder, output, csv ? "text/csv" : "application/json");
  }

  // validate and dump: the body is held whole (they read it whole anyway).
  void inspect(const std::string& route, const httplib::Request& req, httplib::Response& res) {
    std::string options;
    const bool validate = route == "/v1/validate/{layout}";
    // retorno is an option of dump alone; sent to validate it gives a 400.
    if (!call_options(req, res, validate ? std::initializer_list<const char*>{"file_name"}
                                         : std::initializer_list<const char*>{"file_name", "retorno"},
                      options))
      return;
    ::cobranca_handle* h = handle(res);
    if (!h) return;
    const std::string layout = req.matches[1];
    char* out = nullptr;
    std::size_t size = 0;
    // The body goes in with its size, so zero bytes in it do not end it early.
    const int rc = validate ? cobranca_validate(h, layout.c_str(), req.body.data(), req.body.size(), options.c_str(), &out, &size)
                            : cobranca_dump(h, layout.c_str(), req.body.data(), req.body.size(), options.c_str(), &out, &size);
    if (rc != COBRANCA_C_OK) return call_failed(res, h, rc);
    // The string copies the bytes, so the library's buffer can be given back right after.
    res.set_content(std::string(out, size), "application/json");
    cobranca_free(out);
  }

  void get(const std::string& route, const httplib::Request& req, httplib::Response& res) {
    // The health check, the description and the metrics are answered before a handle is asked for,
    // so they work while the database cannot be opened.
    if (route == "/healthz") return json_answer(res, 200, {{"status", "up"}});
    if (route == "/openapi.json") return res.set_content(openapi_json(), "application/json");
    if (route == "/metrics") return res.set_content(g_metrics.text(), "text/plain; version=0.0.4");
    ::cobranca_handle* h = handle(res);
    if (!h) {
      // handle has written a 500 with its message; only the status changes, to the 503 that a
      // failed ping gives too.
      if (route == "/readyz") res.status = 503;
      return;
    }
    if (route == "/readyz") {
      // An open handle proves only that the session opened once; the ping asks whether it still
      // works.
      if (cobranca_ping(h) != COBRANCA_C_OK) return error_answer(res, 503, cobranca_errmsg(h));
      return json_answer(res, 200, {{"status", "ready"}});
    }
    char* out = nullptr;
    std::size_t size = 0;
    int rc;
    if (route == "/v1/layouts") {
      std::string options;
      // The empty list refuses any parameter at all.
      if (!call_options(req, res, {}, options)) return;
      rc = cobranca_layouts(h, &out, &size);
    } else {
      std::string options;
      if (!call_options(req, res, {"motives", "bank"}, options)) return;
      // The indexes follow the order in the route table: layout first, then occurrence.
      const std::string layout = req.matches[1], occurrence = req.matches[2];
      rc = cobranca_explain(h, layout.c_str(), occurrence.c_str(), options.c_str(), &out, &size);
    }
    if (rc != COBRANCA_C_OK) return call_failed(res, h, rc);
    res.set_content(std::string(out, size), "application/json");
    cobranca_free(out);
  }

  ServeOptions options_;
  std::vector<Digest> digests_;
};

}  // namespace

// Returns 2 for options or files that cannot be used, 1 for a failure at start or of the listener,
// and 0 after a requested stop. The order of the steps matters: libsodium before the digests, the
// globals before the first open, the signal mask before any thread of this function starts, and
// listening last.
int run(const ServeOptions& o) {
  std::string host;
  int port = 0;
  if (!split_listen(o.listen, host, port)) {
    std::fprintf(stderr, "cobranca serve: --listen takes HOST:PORT, not %s\n", o.listen.c_str());
    return 2;
  }
  // sodium_init gives 1 when the library is already set up, so only a negative result is a
  // failure.
  if (sodium_init() < 0) {
    std::fprintf(stderr, "cobranca serve: libsodium cannot start\n");
    return 1;
  }
  std::vector<std::string> tokens;
  if (!o.token_file.empty()) {
    try {
      tokens = read_token_file(o.token_file);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "cobranca serve: %s\n", e.what());
      return 2;
    }
  } else if (!is_loopback(host)) {
    std::fprintf(stderr,
                 "cobranca serve: without a token file the service listens on loopback only; give --token-file "
                 "(or token_file= in the configuration file) to listen on %s\n",
                 host.c_str());
    return 2;
  }
  g_db = o.db;
  g_open_options = "company=" + o.company + "\nwal=true\n";
  if (!o.log_dir.empty()) g_open_options += "log_dir=" + o.log_dir + "\n";
  // The database is opened once at start, so that a wrong one stops the service at once.
  {
    ::cobranca_handle* h = nullptr;
    const int rc = cobranca_open(g_db.c_str(), g_open_options.c_str(), &h);
    // Closes the trial session at the end of the block, after its message has been printed; the
    // workers open their own.
    Handle first(h);
    if (rc != COBRANCA_C_OK) {
      std::fprintf(stderr, "cobranca serve: %s\n", h ? cobranca_errmsg(h) : "cannot open a session");
      return rc == COBRANCA_C_BAD_INPUT ? 2 : 1;
    }
  }

  // SIGTERM and SIGINT are taken by one thread of their own; the others never see them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  // New threads inherit the mask, so it has to be set before the workers and the signal thread
  // exist. sigwait also needs the signals blocked, or their default action would end the process.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // Writing to a connection the client has closed then fails with an error instead of killing the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  Listener svr;
  Service service(o);
  service.set_tokens(tokens);
  service.install(svr);
  // Port 0 lets the system choose, and the chosen port replaces it for the start message. After a
  // failure both branches leave port at 0, which the next test relies on.
  if (port == 0) {
    port = svr.bind_to_any_port(host);
    if (port < 0) port = 0;
  } else if (!svr.bind_to_port(host, port)) {
    port = 0;
  }
  if (port == 0) {
    std::fprintf(stderr, "cobranca serve: cannot listen on %s: %s\n", o.listen.c_str(), std::strerror(errno));
    return 1;
  }
  const unsigned threads = o.threads ? o.threads : std::max(4u, std::thread::hardware_concurrency());
  std::fprintf(stderr, "cobranca serve: listening on http://%s:%d/ (%u workers, database %s)\n",
               host.find(':') != std::string::npos ? ("[" + host + "]").c_str() : host.c_str(), port, threads,
               o.db.empty() ? "none" : "given");
  if (tokens.empty())
    std::fprintf(stderr, "cobranca serve: no token file: loopback only, requests are not authenticated\n");
  else
    std::fprintf(stderr, "cobranca serve: %zu bearer tokens from the token file\n", tokens.size());
  std::fflush(stderr);

  // stopping says that a signal asked for the end, finished that the listener has returned. The
  // signal thread uses finished to tell the wake-up sent below from a real signal.
  std::atomic<bool> stopping{false};
  std::atomic<bool> finished{false};
  std::mutex done_mutex;
  std::condition_variable done_cv;
  bool done = false;
  std::thread signals([&] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    if (finished) return;
    stopping = true;
    std::fprintf(stderr, "cobranca serve: %s: no new connections; finishing the requests in flight\n",
                 sig == SIGTERM ? "SIGTERM" : "SIGINT");
    svr.stop_accepting();
    std::unique_lock lock(done_mutex);
    // The condition is tested before the first wait, so a done set earlier is not missed. The
    // limit runs from the signal, not from the start of each request.
    if (!done_cv.wait_for(lock, std::chrono::seconds(o.drain_timeout), [&] { return done; })) {
      // _exit ends the process without running destructors, because the workers still use svr and
      // service. It flushes no streams either, so that is done by hand.
      std::fprintf(stderr, "cobranca serve: requests still running after %d s: stopped\n", o.drain_timeout);
      std::fflush(stderr);
      ::_exit(1);
    }
  });
  // Blocks until the accept loop has ended and the pool's workers are done.
  const bool listened = svr.listen_after_bind();
  // Has to be set before the pthread_kill below, or the woken thread would take that SIGTERM for a
  // real one.
  finished = true;
  {
    // Changing done under the mutex keeps the change from falling between the waiting thread's
    // test and its sleep, where the notification would be lost.
    std::lock_guard lock(done_mutex);
    done = true;
  }
  done_cv.notify_all();
  // After a real signal the thread is already past sigwait and waits for done instead.
  if (!stopping) {
    // The listener ended by itself: wake the signal thread so that it ends too.
    pthread_kill(signals.native_handle(), SIGTERM);
  }
  // The thread refers to locals of this function, so it has to end before they do.
  signals.join();
  std::fprintf(stderr, "cobranca serve: stopped\n");
  // A requested stop counts as success even if listen_after_bind gave false because its socket was
  // shut down.
  return stopping || listened ? 0 : 1;
}

}  // namespace cobranca::serve
