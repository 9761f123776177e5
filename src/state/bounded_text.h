// A text field of at most N characters: a longer value is cut to its first N on assignment.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kavor {

template <size_t N>
class BoundedText {
 public:
  static constexpr size_t kCapacity = N;

  BoundedText() = default;
  BoundedText(std::string_view text) { *this = text; }  // NOLINT: assigned like a string
  BoundedText& operator=(std::string_view text) {
    text_.assign(text.substr(0, N));
    return *this;
  }

  const std::string& str() const { return text_; }
  operator std::string_view() const { return text_; }  // NOLINT
  size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  char operator[](size_t i) const { return text_[i]; }
  bool operator==(std::string_view other) const { return text_ == other; }

 private:
  std::string text_;
};

}  // namespace kavor
