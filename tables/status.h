// Status values that cross the storage boundary. The table engine never
// throws for I/O or corrupt files: every operation that can fail returns a
// Status (or a Result<T>) naming the file and what is wrong.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace orv::tables {

class Status {
 public:
  enum class Code {
    Ok,
    NotFound,      // the file does not exist
    Busy,          // held by another process (exclusive/shared conflict, lock not granted)
    Corruption,    // the file is damaged or not of the expected format
    IOError,       // the operating system refused a read, write or open
    Invalid,       // a bad argument: unknown field, value that does not fit, bad expression
    Unsupported,   // a valid file this engine does not handle
  };

  Status() = default;
  static Status ok() { return {}; }
  static Status notFound(std::string m) { return {Code::NotFound, std::move(m)}; }
  static Status busy(std::string m) { return {Code::Busy, std::move(m)}; }
  static Status corruption(std::string m) { return {Code::Corruption, std::move(m)}; }
  static Status ioError(std::string m) { return {Code::IOError, std::move(m)}; }
  static Status invalid(std::string m) { return {Code::Invalid, std::move(m)}; }
  static Status unsupported(std::string m) { return {Code::Unsupported, std::move(m)}; }

  bool isOk() const { return code_ == Code::Ok; }
  explicit operator bool() const { return isOk(); }
  bool isBusy() const { return code_ == Code::Busy; }
  bool isNotFound() const { return code_ == Code::NotFound; }
  bool isCorruption() const { return code_ == Code::Corruption; }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }
  std::string toString() const;

 private:
  Status(Code c, std::string m) : code_(c), message_(std::move(m)) {}
  Code code_ = Code::Ok;
  std::string message_;
};

template <typename T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Status status) : v_(std::move(status)) {}
  bool isOk() const { return std::holds_alternative<T>(v_); }
  explicit operator bool() const { return isOk(); }
  // REQUIRES: isOk()
  T& value() { return std::get<T>(v_); }
  const T& value() const { return std::get<T>(v_); }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }
  Status status() const { return isOk() ? Status::ok() : std::get<Status>(v_); }

 private:
  std::variant<T, Status> v_;
};

#define ORV_RETURN_IF_ERROR(expr)          \
  do {                                     \
    ::orv::tables::Status _s = (expr);     \
    if (!_s.isOk()) return _s;             \
  } while (0)

}  // namespace orv::tables
