#include "terminal/key_decoder.h"

#include <charconv>
#include <optional>

#include "terminal/pc_keys.h"

namespace kavor {

namespace {

constexpr uint8_t kEsc = 0x1B;
// A longer escape sequence is no key.
constexpr size_t kMaxParameters = 16;

// A key without a character: its PC scan code alone, with Shift, with Ctrl and with Alt
// (0 where the PC has none).
struct PcKey {
  uint8_t plain, shift, ctrl, alt;
};

constexpr PcKey kUp{0x48, 0x48, 0x8D, 0x98};
constexpr PcKey kDown{0x50, 0x50, 0x91, 0xA0};
constexpr PcKey kRight{0x4D, 0x4D, 0x74, 0x9D};
constexpr PcKey kLeft{0x4B, 0x4B, 0x73, 0x9B};
constexpr PcKey kHome{0x47, 0x47, 0x77, 0x97};
constexpr PcKey kEnd{0x4F, 0x4F, 0x75, 0x9F};
constexpr PcKey kInsert{0x52, 0x52, 0x92, 0xA2};
constexpr PcKey kDelete{0x53, 0x53, 0x93, 0xA3};
constexpr PcKey kPageUp{0x49, 0x49, 0x84, 0x99};
constexpr PcKey kPageDown{0x51, 0x51, 0x76, 0xA1};
constexpr PcKey kBackTab{0x0F, 0x0F, 0, 0};  // Shift+Tab
constexpr PcKey kF1{0x3B, 0x54, 0x5E, 0x68};
constexpr PcKey kF2{0x3C, 0x55, 0x5F, 0x69};
constexpr PcKey kF3{0x3D, 0x56, 0x60, 0x6A};
constexpr PcKey kF4{0x3E, 0x57, 0x61, 0x6B};
constexpr PcKey kF5{0x3F, 0x58, 0x62, 0x6C};
constexpr PcKey kF6{0x40, 0x59, 0x63, 0x6D};
constexpr PcKey kF7{0x41, 0x5A, 0x64, 0x6E};
constexpr PcKey kF8{0x42, 0x5B, 0x65, 0x6F};
constexpr PcKey kF9{0x43, 0x5C, 0x66, 0x70};
constexpr PcKey kF10{0x44, 0x5D, 0x67, 0x71};
constexpr PcKey kF11{0x85, 0x87, 0x89, 0x8B};
constexpr PcKey kF12{0x86, 0x88, 0x8A, 0x8C};

// Modifiers as the terminals number them: 1 + Shift 1, Alt 2, Ctrl 4, Meta 8.
constexpr int kNoModifier = 1;
constexpr int kShiftBit = 1;
constexpr int kAltBit = 2;
constexpr int kCtrlBit = 4;

// Esc [ number ~ (xterm, screen and tmux, the Linux console, rxvt; rxvt ends a shifted key
// with $, a key with Ctrl with ^ and with both with @ instead of ~).
struct NumberSequence {
  int number;
  const PcKey* key;
};

constexpr NumberSequence kNumberSequences[] = {
    {1, &kHome},     {2, &kInsert}, {3, &kDelete}, {4, &kEnd},  {5, &kPageUp},
    {6, &kPageDown}, {7, &kHome},   {8, &kEnd},    {11, &kF1},  {12, &kF2},
    {13, &kF3},      {14, &kF4},    {15, &kF5},    {17, &kF6},  {18, &kF7},
    {19, &kF8},      {20, &kF9},    {21, &kF10},   {23, &kF11}, {24, &kF12},
};

// Esc [ letter and Esc O letter: `introducer` is '[' or 'O', or 0 for both. rxvt sends the
// arrows with Shift as Esc [ a to d, and with Ctrl as Esc O a to d.
struct LetterSequence {
  char introducer;
  char final_byte;
  const PcKey* key;
  int modifier;
};

constexpr LetterSequence kLetterSequences[] = {
    {0, 'A', &kUp, kNoModifier},
    {0, 'B', &kDown, kNoModifier},
    {0, 'C', &kRight, kNoModifier},
    {0, 'D', &kLeft, kNoModifier},
    {0, 'H', &kHome, kNoModifier},
    {0, 'F', &kEnd, kNoModifier},
    {0, 'P', &kF1, kNoModifier},
    {0, 'Q', &kF2, kNoModifier},
    {0, 'R', &kF3, kNoModifier},
    {0, 'S', &kF4, kNoModifier},
    {'[', 'Z', &kBackTab, kNoModifier},
    {'[', 'a', &kUp, kNoModifier + kShiftBit},
    {'[', 'b', &kDown, kNoModifier + kShiftBit},
    {'[', 'c', &kRight, kNoModifier + kShiftBit},
    {'[', 'd', &kLeft, kNoModifier + kShiftBit},
    {'O', 'a', &kUp, kNoModifier + kCtrlBit},
    {'O', 'b', &kDown, kNoModifier + kCtrlBit},
    {'O', 'c', &kRight, kNoModifier + kCtrlBit},
    {'O', 'd', &kLeft, kNoModifier + kCtrlBit},
};

// The Linux console's F1 to F5: Esc [ [ A to E.
constexpr const PcKey* kLinuxFunctionKeys[] = {&kF1, &kF2, &kF3, &kF4, &kF5};

// Alt with a letter or digit: 0 and the scan code of the key, counted along a row of keys.
struct AltRow {
  std::string_view keys;
  uint8_t first_scan;
};

constexpr AltRow kAltRows[] = {
    {"QWERTYUIOP", 0x10},
    {"ASDFGHJKL", 0x1E},
    {"ZXCVBNM", 0x2C},
    {"1234567890-=", 0x78},
};

// Alt+Esc, and Alt+O (which is Esc O when nothing follows).
constexpr uint8_t kAltEscape = 0x01;

void PushScan(uint8_t scan, std::deque<uint8_t>& keys) {
  keys.push_back(0);
  keys.push_back(scan);
}

// The scan code of a key with a modifier, 0 where the PC has none.
uint8_t ScanWith(const PcKey& key, int modifier) {
  switch (modifier - kNoModifier) {
    case 0:
      return key.plain;
    case kShiftBit:
      return key.shift;
    case kCtrlBit:
      return key.ctrl;
    case kAltBit:
      return key.alt;
    default:
      return 0;
  }
}

std::optional<uint8_t> AltScan(char32_t ch) {
  if (ch >= U'a' && ch <= U'z') ch -= U'a' - U'A';
  for (const AltRow& row : kAltRows) {
    for (size_t i = 0; i < row.keys.size(); ++i) {
      if (static_cast<char32_t>(row.keys[i]) == ch) return static_cast<uint8_t>(row.first_scan + i);
    }
  }
  return std::nullopt;
}

// The numbers of an escape sequence's parameters ("1;5"), an empty one as 0; nothing when
// they are not plain numbers or more than two.
std::optional<std::vector<int>> Numbers(std::string_view parameters) {
  std::vector<int> numbers;
  if (parameters.empty()) return numbers;
  for (;;) {
    const size_t end = std::min(parameters.find(';'), parameters.size());
    int number = 0;
    const std::string_view field = parameters.substr(0, end);
    if (!field.empty()) {
      const auto [stop, status] =
          std::from_chars(field.data(), field.data() + field.size(), number);
      if (status != std::errc() || stop != field.data() + field.size()) return std::nullopt;
    }
    numbers.push_back(number);
    if (numbers.size() > 2) return std::nullopt;
    if (end == parameters.size()) return numbers;
    parameters.remove_prefix(end + 1);
  }
}

// The key an escape sequence stands for and its modifier; the key is null when unknown.
struct Decoded {
  const PcKey* key = nullptr;
  int modifier = kNoModifier;
};

Decoded DecodeNumberSequence(const std::vector<int>& numbers, uint8_t final_byte) {
  if (numbers.empty()) return {};
  Decoded decoded;
  for (const NumberSequence& sequence : kNumberSequences) {
    if (sequence.number == numbers[0]) decoded.key = sequence.key;
  }
  if (numbers.size() == 2) {
    if (final_byte != '~') return {};
    decoded.modifier = numbers[1];
  } else if (final_byte == '$') {
    decoded.modifier = kNoModifier + kShiftBit;
  } else if (final_byte == '^') {
    decoded.modifier = kNoModifier + kCtrlBit;
  } else if (final_byte == '@') {
    decoded.modifier = kNoModifier + kCtrlBit + kShiftBit;
  }
  return decoded;
}

Decoded DecodeLetterSequence(const std::vector<int>& numbers, char introducer, uint8_t final_byte) {
  // Esc [ 1 ; m letter; Esc O m letter from older terminals.
  int modifier = kNoModifier;
  if (numbers.size() == 2) {
    if (numbers[0] != 1 && numbers[0] != 0) return {};
    modifier = numbers[1];
  } else if (numbers.size() == 1) {
    if (introducer == '[' && numbers[0] != 1) return {};
    modifier = numbers[0];
  }
  for (const LetterSequence& sequence : kLetterSequences) {
    if (sequence.final_byte != final_byte) continue;
    if (sequence.introducer != 0 && sequence.introducer != introducer) continue;
    if (sequence.modifier != kNoModifier) {
      if (modifier != kNoModifier) return {};
      modifier = sequence.modifier;
    }
    return {sequence.key, modifier};
  }
  return {};
}

}  // namespace

InputCharset InputCharset::Latin1() {
  InputCharset latin1;
  latin1.utf8 = false;
  for (size_t i = 0; i < latin1.high.size(); ++i) latin1.high[i] = static_cast<char32_t>(0x80 + i);
  return latin1;
}

void KeyDecoder::Reset() {
  state_ = State::kGround;
  alt_ = false;
  parameters_.clear();
  unknown_ = false;
}

void KeyDecoder::Feed(uint8_t byte, std::deque<uint8_t>& keys) {
  switch (state_) {
    case State::kGround:
      Ground(byte, keys);
      return;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
      } else if (byte == 'O') {
        state_ = State::kSs3;
      } else if (byte == kEsc) {
        // Esc Esc: Alt with Esc, or Alt with the key whose sequence follows (rxvt, screen).
        if (alt_) PushScan(kAltEscape, keys);
        alt_ = !alt_;
      } else {
        state_ = State::kGround;
        alt_ = true;
        Ground(byte, keys);
      }
      return;
    case State::kCsi:
    case State::kSs3:
      if (byte >= 0x30 && byte <= 0x3F) {
        parameters_.push_back(static_cast<char>(byte));
        if (parameters_.size() > kMaxParameters) unknown_ = true;
      } else if (state_ == State::kCsi && byte == '[' && parameters_.empty()) {
        state_ = State::kLinuxFunction;
      } else if ((byte >= 0x40 && byte <= 0x7E) || byte == '$') {
        EndSequence(byte, keys);
      } else if (byte >= 0x20 && byte <= 0x2F) {
        unknown_ = true;  // an intermediate byte: no key has one
      } else {
        // Not part of a sequence: what was begun is dropped, and the byte is a key again.
        Reset();
        Ground(byte, keys);
      }
      return;
    case State::kLinuxFunction:
      if (byte >= 'A' && byte <= 'E') {
        const uint8_t scan =
            ScanWith(*kLinuxFunctionKeys[byte - 'A'], alt_ ? kNoModifier + kAltBit : kNoModifier);
        if (scan != 0) PushScan(scan, keys);
        Reset();
      } else if (byte >= 0x20 && byte <= 0x7E) {
        Reset();
      } else {
        Reset();
        Ground(byte, keys);
      }
      return;
    case State::kUtf8:
      if (byte < next_low_ || byte > next_high_) {
        // An invalid sequence is dropped as far as it went; the byte starts afresh.
        Reset();
        Ground(byte, keys);
        return;
      }
      code_point_ = (code_point_ << 6) | (byte & 0x3F);
      next_low_ = 0x80;
      next_high_ = 0xBF;
      if (--continuation_left_ == 0) {
        state_ = State::kGround;
        Character(code_point_, keys);
      }
      return;
  }
}

void KeyDecoder::Ground(uint8_t byte, std::deque<uint8_t>& keys) {
  if (byte == kEsc) {
    state_ = State::kEscape;
    alt_ = false;
    return;
  }
  if (byte < 0x80) {
    Character(byte, keys);
    return;
  }
  if (!charset_.utf8) {
    const char32_t ch = charset_.high[byte - 0x80];
    if (ch != 0) {
      Character(ch, keys);
    } else {
      alt_ = false;
    }
    return;
  }
  // The first byte of a UTF-8 character: how many follow, and the range of the next one
  // (which keeps out overlong forms, surrogates and code points past 10FFFFh).
  struct Lead {
    uint8_t first, last;
    int continuation;
    uint8_t bits;
    uint8_t next_low, next_high;
  };
  static constexpr Lead kLeads[] = {
      {0xC2, 0xDF, 1, 0x1F, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0x0F, 0xA0, 0xBF},
      {0xE1, 0xEC, 2, 0x0F, 0x80, 0xBF}, {0xED, 0xED, 2, 0x0F, 0x80, 0x9F},
      {0xEE, 0xEF, 2, 0x0F, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x07, 0x90, 0xBF},
      {0xF1, 0xF3, 3, 0x07, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x07, 0x80, 0x8F},
  };
  for (const Lead& lead : kLeads) {
    if (byte < lead.first || byte > lead.last) continue;
    state_ = State::kUtf8;
    code_point_ = byte & lead.bits;
    continuation_left_ = lead.continuation;
    next_low_ = lead.next_low;
    next_high_ = lead.next_high;
    return;
  }
  alt_ = false;  // a byte that starts no character is dropped
}

void KeyDecoder::Character(char32_t ch, std::deque<uint8_t>& keys) {
  if (alt_) {
    alt_ = false;
    if (const std::optional<uint8_t> scan = AltScan(ch)) PushScan(*scan, keys);
    return;
  }
  if (const std::optional<uint8_t> key = PcKeyForCharacter(ch)) keys.push_back(*key);
}

void KeyDecoder::EndSequence(uint8_t final_byte, std::deque<uint8_t>& keys) {
  const char introducer = state_ == State::kCsi ? '[' : 'O';
  const bool alt = alt_;
  const bool unknown = unknown_;
  const std::optional<std::vector<int>> numbers = Numbers(parameters_);
  Reset();
  if (unknown || !numbers) return;
  Decoded decoded;
  if (final_byte == '~' || final_byte == '$' || final_byte == '^' || final_byte == '@') {
    if (introducer == '[') decoded = DecodeNumberSequence(*numbers, final_byte);
  } else {
    decoded = DecodeLetterSequence(*numbers, introducer, final_byte);
  }
  if (decoded.key == nullptr) return;
  int modifier = decoded.modifier;
  if (alt) {
    if (((modifier - kNoModifier) & kAltBit) != 0) return;
    modifier += kAltBit;
  }
  if (const uint8_t scan = ScanWith(*decoded.key, modifier); scan != 0) PushScan(scan, keys);
}

void KeyDecoder::Flush(std::deque<uint8_t>& keys) {
  if (state_ == State::kEscape) {
    if (alt_) {
      PushScan(kAltEscape, keys);
    } else {
      keys.push_back(kEsc);
    }
  } else if (state_ == State::kSs3 && parameters_.empty() && !unknown_) {
    if (const std::optional<uint8_t> scan = AltScan(U'O')) PushScan(*scan, keys);
  }
  Reset();
}

std::vector<uint8_t> DecodeKeys(std::string_view bytes, const InputCharset& charset) {
  KeyDecoder decoder(charset);
  std::deque<uint8_t> keys;
  for (const char byte : bytes) decoder.Feed(static_cast<uint8_t>(byte), keys);
  decoder.Flush(keys);
  return {keys.begin(), keys.end()};
}

}  // namespace kavor
