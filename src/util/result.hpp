/*
 * Holds either a value or an Error in one variant, index 0 for the value and 1 for the error;
 * fail() builds the Unexpected that converts into any Result, and Result<void> keeps a flag beside
 * an Error that stays empty on success.
 */
#pragma once
// A value or an error, with std::expected's member names (GCC 12 lacks it).

#include <string>
#include <utility>
#include <variant>

namespace quorvell {

struct Error {
  std::string message;
  int code = 0;
};

template <class E = Error> struct Unexpected { E error; };

inline Unexpected<Error> fail(std::string message, int code = 0) {
  return {Error{std::move(message), code}};
}

template <class T> class [[nodiscard]] Result {
public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(Unexpected<Error> e) : data_(std::in_place_index<1>, std::move(e.error)) {}

  bool has_value() const noexcept { return data_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  // Asking for the side that is not held throws std::bad_variant_access from std::get.
  T& value() & { return std::get<0>(data_); }
  const T& value() const& { return std::get<0>(data_); }
  // The rvalue overloads move the held value or error out, leaving it moved-from.
  T&& value() && { return std::get<0>(std::move(data_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& { return std::get<1>(data_); }
  Error&& error() && { return std::get<1>(std::move(data_)); }

private:
  std::variant<T, Error> data_;
};

template <> class [[nodiscard]] Result<void> {
public:
  // Default construction is success.
  Result() = default;
  Result(Unexpected<Error> e) : error_(std::move(e.error)), ok_(false) {}

  bool has_value() const noexcept { return ok_; }
  explicit operator bool() const noexcept { return ok_; }
  void value() const {}
  const Error& error() const& { return error_; }

private:
  Error error_;
  bool ok_ = true;
};

} // namespace quorvell
