// How operations that can fail say so, in system/, terminal/, hardware/, sim/ and app/: they
// return a Result<T>, which holds either the value or a Failure, one line for the operator saying
// what failed and why, with the system's error number where there is one. An expected failure never
// throws; exceptions are left for programming errors and for ending the program.
// `Status` is the Result of an operation that has no value to give. The simulated card keeps
// the failures of its image files as recorded faults, reported when the bench program ends.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <variant>

namespace kavor {

struct Failure {
  std::string message;
  int error_number = 0;  // errno of the failed call; 0 when no system call failed

  // "<what>: <the system's reason>" for a failed call that left `number` in errno.
  static Failure FromErrno(const std::string& what, int number = errno) {
    return {what + ": " + std::strerror(number), number};
  }
};

struct Done {};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : content_(std::move(value)) {}            // NOLINT: a value is a success
  Result(Failure failure) : content_(std::move(failure)) {}  // NOLINT: and a failure is not

  bool ok() const { return std::holds_alternative<T>(content_); }
  explicit operator bool() const { return ok(); }

  // The value; only after ok().
  T& value() { return std::get<T>(content_); }
  const T& value() const { return std::get<T>(content_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }

  // The failure; only when not ok().
  const Failure& failure() const { return std::get<Failure>(content_); }
  const std::string& message() const { return failure().message; }

 private:
  std::variant<T, Failure> content_;
};

using Status = Result<Done>;
inline Status Success() {
  return Done{};
}

}  // namespace kavor
