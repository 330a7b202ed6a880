// Exception types of the library. Messages are the texts shown to the user, word for word.
#pragma once

#include <stdexcept>
#include <string>

namespace cobranca {

// Base of every error the library raises with a message.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A column missing from a host dataset, a value that cannot be converted.
class DataError : public Error {
 public:
  using Error::Error;
};

// Database failure: the SQLite result code and the engine's message.
class DbError : public Error {
 public:
  DbError(int code, const std::string& message) : Error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// A query asked of a session whose connection was never opened.
class NotConnected : public DbError {
 public:
  explicit NotConnected(const std::string& message) : DbError(1, message) {}
};

// File input or output failure, with the path in the message.
class IoError : public Error {
 public:
  using Error::Error;
};

// Bad input given to the substitute host (request file, data file, options).
class InputError : public Error {
 public:
  using Error::Error;
};

// A routine that stops after showing its own message box raises this; it carries no message and
// the host ignores it.
class SilentAbort : public std::exception {
 public:
  const char* what() const noexcept override { return ""; }
};

}  // namespace cobranca
