// The one reading of a whole number typed for a setting (an option's value, an environment
// variable): the whole text in decimal, as std::from_chars reads an int, within a range.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace kavor {

// The number the whole of `text` spells, when it is from 0 to `most`; none otherwise (no
// digits, anything after them, or out of range).
inline std::optional<int> WholeNumberUpTo(std::string_view text, int most) {
  int number = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  if (error != std::errc() || stop != end || number < 0 || number > most) return std::nullopt;
  return number;
}

}  // namespace kavor
