// cobranca-serve: the HTTP service; `cobranca serve` starts it with the same options.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "serve/server.h"
#include "session/settings.h"

// Turns the command line into ServeOptions and hands them to run, whose result becomes the exit
// status. Parsing comes first, so a request for help or a bad argument ends the process before
// anything is opened. The route listing also stops early and needs neither settings nor a
// database.
int main(int argc, char** argv) {
  cobranca::serve::ServeOptions o;
  CLI::App app{"cobranca serve - the commands over HTTP/JSON (routes under /v1; GET /openapi.json describes them)",
               "cobranca serve"};
  app.add_option("--listen", o.listen, "HOST:PORT to listen on (port 0: any free port, printed at start)")
      ->capture_default_str();
  app.add_option("--db", o.db, "ERP database file, or a PostgreSQL server as postgresql://...");
  app.add_option("--company", o.company, "current company code (DEFAULT COMPANY)")->capture_default_str();
  app.add_option("--log-dir", o.log_dir, "folder of the log files");
  app.add_option("--threads", o.threads, "workers, each with its own database session (default: processors, at least 4)");
  app.add_option("--max-body", o.max_body, "largest request body in bytes (413 above it)")->capture_default_str();
  app.add_option("--token-file", o.token_file,
                 "file of bearer tokens, one a line, readable by its owner alone (also token_file= in the "
                 "configuration file); without one the service listens on loopback only");
  app.add_option("--timeout", o.timeout, "seconds a read or write on a connection may wait")->capture_default_str();
  app.add_option("--drain-timeout", o.drain_timeout, "seconds the requests in flight may take after SIGTERM")
      ->capture_default_str();
  bool list_routes = false;
  // The empty group keeps the flag out of the help text; it still parses.
  app.add_flag("--routes", list_routes, "print the routes served and stop")->group("");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help or the error and gives 0 only for the former. Other results become
    // 2, the status run also gives for a bad --listen.
    return app.exit(e) == 0 ? 0 : 2;
  }
  if (list_routes) {
    for (const auto& r : cobranca::serve::routes()) std::printf("%s %s\n", r.method, r.path);
    return 0;
  }
  // The command line wins: the settings are loaded only when --token-file is absent or empty.
  if (o.token_file.empty()) o.token_file = cobranca::Settings::load().token_file;
  return cobranca::serve::run(o);
}
