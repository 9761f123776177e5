// A seeded stream of keys as an operator, a cat on the keyboard or a confused terminal could
// produce them: command letters, answers, control keys, Esc, keys without a character (0 and
// a scan code), typed hex lines, and bytes a terminal sends, through the terminal's decoder.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.h"

namespace kavor::testing {

class RandomKeys {
 public:
  explicit RandomKeys(uint32_t seed) : random_(seed) {}

  // The keys of one random event; what kind it was goes to `kind`.
  std::vector<uint8_t> Next(std::string& kind) {
    const int pick = Uniform(0, 99);
    if (pick < 35) {
      kind = "command";
      return {Pick(kCommands)};
    }
    if (pick < 50) {
      kind = "answer";
      return {Pick(kAnswers)};
    }
    if (pick < 60) {
      kind = "esc";
      return {27};
    }
    if (pick < 68) {
      kind = "control";
      return {static_cast<uint8_t>(Uniform(1, 31))};
    }
    if (pick < 76) {
      kind = "extended";
      return {0, Pick(kScanCodes)};
    }
    if (pick < 90) {
      kind = "hex line";
      // An address prompt asks until its value fits; an operator soon types one that does.
      if (Uniform(0, 3) == 0) return {'1', 'F', 'F', 'F', 'F', 13};
      std::vector<uint8_t> line;
      for (int n = Uniform(0, 6); n > 0; --n) line.push_back(Pick(kHexDigits));
      line.push_back(13);
      return line;
    }
    kind = "terminal bytes";
    return TerminalBytes();
  }

 private:
  // What a terminal could send, decoded as the terminal console decodes it: escape sequences
  // whole, cut or unknown, UTF-8 and Latin-1 characters, stray bytes.
  std::vector<uint8_t> TerminalBytes() {
    static constexpr std::string_view kSequences[] = {
        "\x1b[A", "\x1b[B", "\x1b[1~",  "\x1b[4~", "\x1b[5~",  "\x1bOP",       "\x1b[15;5~",
        "\x1b[",  "\x1b[9", "\x1b[99z", "\x1bx",   "\xc3\xa4", "\xe4",         "\xc3x",
        "\xff",   "\x80",   "\x1b\x1b", "\x1b[M",  "\x1b[[A",  "\xe2\x94\x80", "\x1bO"};
    std::string bytes;
    for (int n = Uniform(1, 3); n > 0; --n) {
      if (Uniform(0, 1) == 0) {
        bytes += kSequences[static_cast<size_t>(Uniform(0, int(std::size(kSequences)) - 1))];
      } else {
        bytes += static_cast<char>(Uniform(0, 255));
      }
    }
    std::vector<uint8_t> keys = DecodeKeys(bytes, InputCharset::Utf8());
    // No slash: a typed file name stays a name in the run's own folder.
    for (uint8_t& key : keys) {
      if (key == '/') key = '.';
    }
    return keys;
  }

  static constexpr std::string_view kCommands = "CRWBVTGLSMPQcrwbvtglsmpq";
  static constexpr std::string_view kAnswers = "AYSNEDFQ123456789aysn \r\x08";
  static constexpr std::string_view kHexDigits = "0123456789ABCDEFabcdef1ffff";
  // Arrows, Home/End, PgUp/PgDn, Ins/Del, F1 to F12.
  static constexpr std::string_view kScanCodes =
      "\x48\x50\x4B\x4D\x47\x4F\x49\x51\x52\x53\x3B\x3C\x3D\x3E\x3F\x40\x41\x42\x43\x44\x85\x86";

  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  uint8_t Pick(std::string_view from) {
    return static_cast<uint8_t>(from[static_cast<size_t>(Uniform(0, int(from.size()) - 1))]);
  }

  std::mt19937 random_;
};

}  // namespace kavor::testing
