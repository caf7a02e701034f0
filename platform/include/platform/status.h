#pragma once
// The one way the platform reports a failure: a Status (a code and a one-line message made where
// the failure happened, naming the object and the reason), or a Result<T> that holds either the
// value or the Status. The platform never prints and never leaves the reason in errno; the caller
// decides what to tell the user. C entry points keep their integer results.
#include <optional>
#include <string>
#include <utility>

namespace platform {

class Status {
 public:
  enum class Code {
    Ok,
    NotFound,         // the file, folder, key or program is not there
    AccessDenied,     // the system refused the operation
    Busy,             // another holder kept the object for longer than the wait
    InvalidArgument,  // the request itself is malformed (a name with a line break, an empty key)
    Corrupt,          // the stored data is not what it should be
    Unavailable,      // a device or peer cannot be reached
    IoError,          // anything else the system reported
  };

  Status() = default;  // success
  static Status error(Code code, std::string message) { return Status(code, std::move(message)); }
  // A failure the system reported with a number of its own.
  static Status system_error(Code code, std::string message, int system_code) {
    Status status(code, std::move(message));
    status.system_code_ = system_code;
    return status;
  }

  bool ok() const { return code_ == Code::Ok; }
  explicit operator bool() const { return ok(); }
  Code code() const { return code_; }
  // One line, no line break; empty for success.
  const std::string& message() const { return message_; }
  // The system's own number for the failure (its error number), for the few callers that show it
  // as the system would; 0 when the failure did not come from the system.
  int system_code() const { return system_code_; }

 private:
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}
  Code code_ = Code::Ok;
  std::string message_;
  int system_code_ = 0;
};

// A value or the Status that says why there is none. Reads like std::optional.
template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts to a result
  Result(Status status) : status_(std::move(status)) {}  // NOLINT: so does a failure (never Ok)

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Status& status() const { return status_; }

  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace platform
