// The bytes of the common terminals, and the PC keys they give.
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using Keys = std::vector<uint8_t>;

// A key without a character: 0, then its scan code.
Keys Scan(uint8_t scan) {
  // A reader that meets the 0 must take the next byte as part of the same key. Up is {0, 0x48},
  // and 48h alone would be the letter H.
  return {0, scan};
}

// One input and the keys it must give; an empty list means that the bytes give no key at all. The
// bytes are a std::string, so a NUL can be included when the length is given, as in
// std::string("\0x", 2).
struct Case {
  const char* what;
  std::string bytes;
  Keys keys;
};

// DecodeKeys gets each input whole, and the end of the input settles a key still open: a single
// 1Bh comes out as Esc, while an unfinished sequence gives nothing.
void ExpectKeys(const std::vector<Case>& cases, const InputCharset& charset) {
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeKeys(c.bytes, charset), c.keys) << c.what;
  }
}

TEST(KeyDecoderTest, CharactersInUtf8) {
  // Some literals are split in two because a hex escape takes every hex digit that follows: "\xac"
  // and "a" written together would be one escape. As a worked row, C3h A4h carries the bits 3 and
  // 24h, which make E4h, a umlaut, and its CP437 code is 84h. The arrow glyph that CP437 shows for
  // 1Bh gives no key, or typing that character would act as Esc.
  ExpectKeys(
      {
          {"letters and digits", "aZ6", {'a', 'Z', '6'}},
          {"Enter as carriage return", "\r", {13}},
          {"Enter as line feed", "\n", {13}},
          {"Backspace as DEL", "\x7f", {8}},
          {"Backspace as Ctrl-H", "\b", {8}},
          {"Tab", "\t", {9}},
          {"Ctrl-S and Ctrl-Q are their codes", "\x13\x11", {0x13, 0x11}},
          {"Ctrl-Z, Ctrl-D, Ctrl-\\", "\x1a\x04\x1c", {0x1A, 0x04, 0x1C}},
          {"a umlaut is its CP437 code", "\xc3\xa4", {0x84}},
          {"e acute", "\xc3\xa9", {0x82}},
          {"a box line (three bytes)", "\xe2\x94\x82", {0xB3}},
          {"a character CP437 lacks is dropped",
           "\xe2\x82\xac"
           "a",
           {'a'}},
          {"a four-byte character CP437 lacks",
           "\xf0\x9f\x98\x80"
           "b",
           {'b'}},
          {"the glyph of Esc is not Esc", "\xe2\x86\x90", {}},
          {"NUL is no key", std::string("\0x", 2), {'x'}},
      },
      InputCharset::Utf8());
}

TEST(KeyDecoderTest, InvalidUtf8IsDroppedWholeAndTheNextKeyActs) {
  // The byte that breaks a character is not part of it and must be read afresh. E4h announces
  // three bytes, so the 6 after it ends the attempt and still counts as a key; in E2h C3h A4h the
  // first byte goes and the other two give 84h. Well-formed lengths are not enough either: C0h AFh
  // would spell 2Fh, EDh A0h 80h is D800h and F4h 90h 80h 80h is 110000h, and none of these may
  // give a key.
  ExpectKeys(
      {
          {"Latin-1 a umlaut E4h, then 6",
           "\xe4"
           "6",
           {'6'}},
          {"E4h, then Backspace", "\xe4\x7f", {8}},
          {"FFh",
           "\xff"
           "a",
           {'a'}},
          {"a lone continuation byte 80h",
           "\x80"
           "a",
           {'a'}},
          {"C3h followed by x", "\xc3x", {'x'}},
          {"an overlong form of /",
           "\xc0\xaf"
           "a",
           {'a'}},
          {"a surrogate",
           "\xed\xa0\x80"
           "a",
           {'a'}},
          {"past 10FFFFh",
           "\xf4\x90\x80\x80"
           "a",
           {'a'}},
          {"a cut character before Esc",
           "\xe2\x94"
           "\x1b",
           {27}},
          {"a cut character at the end", "a\xe2\x94", {'a'}},
          {"a cut character, then a valid one", "\xe2\xc3\xa4", {0x84}},
          {"E4h before an escape sequence", "\xe4\x1b[A", Scan(0x48)},
      },
      InputCharset::Utf8());
}

TEST(KeyDecoderTest, Latin1InANonUtf8Locale) {
  // Here each byte is a character by itself, with its value as the Unicode number: E4h is a umlaut
  // at once, with no wait for further bytes. That is why C3h A4h gives two characters, neither of
  // them in CP437, and so no key. Escape sequences are plain ASCII and decode the same in both
  // charsets.
  ExpectKeys(
      {
          {"a umlaut is E4h", "\xe4", {0x84}},
          {"e acute", "\xe9", {0x82}},
          {"no-break space", "\xa0", {0xFF}},
          {"a byte that is a character CP437 lacks",
           "\xa4"
           "a",
           {'a'}},  // currency sign
          {"A umlaut and a umlaut", "\xc4\xe4", {0x8E, 0x84}},
          {"the UTF-8 bytes of a umlaut are two characters CP437 lacks", "\xc3\xa4", {}},
          {"ASCII as ever", "q\r", {'q', 13}},
          {"an arrow as ever", "\x1b[B", Scan(0x50)},
      },
      InputCharset::Latin1());
}

TEST(KeyDecoderTest, KeysWithoutACharacterInTheCommonTerminals) {
  // In xterm's form the second number is 1 plus Shift 1, Alt 2 and Ctrl 4, so 5 is Ctrl and
  // "\x1b[1;5C" is Ctrl+Right, 74h. The rxvt rows mark the modifier in the last byte instead, ^
  // for Ctrl and $ for Shift, and put an extra Esc in front for Alt. Shift with an arrow or Delete
  // gives the plain key's code. The Linux console's second [ must not end the sequence, or the
  // letter after it would be typed as text.
  ExpectKeys(
      {
          // xterm and its kin (normal and application cursor mode).
          {"xterm Up", "\x1b[A", Scan(0x48)},
          {"xterm Down", "\x1b[B", Scan(0x50)},
          {"xterm Right", "\x1b[C", Scan(0x4D)},
          {"xterm Left", "\x1b[D", Scan(0x4B)},
          {"xterm application Up", "\x1bOA", Scan(0x48)},
          {"xterm Home", "\x1b[H", Scan(0x47)},
          {"xterm End", "\x1b[F", Scan(0x4F)},
          {"xterm application Home", "\x1bOH", Scan(0x47)},
          {"xterm application End", "\x1bOF", Scan(0x4F)},
          {"Insert", "\x1b[2~", Scan(0x52)},
          {"Delete", "\x1b[3~", Scan(0x53)},
          {"PgUp", "\x1b[5~", Scan(0x49)},
          {"PgDn", "\x1b[6~", Scan(0x51)},
          {"xterm F1", "\x1bOP", Scan(0x3B)},
          {"xterm F4", "\x1bOS", Scan(0x3E)},
          {"F5", "\x1b[15~", Scan(0x3F)},
          {"F6", "\x1b[17~", Scan(0x40)},
          {"F10", "\x1b[21~", Scan(0x44)},
          {"F11", "\x1b[23~", Scan(0x85)},
          {"F12", "\x1b[24~", Scan(0x86)},
          {"xterm Ctrl+Right", "\x1b[1;5C", Scan(0x74)},
          {"xterm Shift+F1", "\x1b[1;2P", Scan(0x54)},
          {"xterm Alt+F4", "\x1b[1;3S", Scan(0x6B)},
          {"xterm Ctrl+Delete", "\x1b[3;5~", Scan(0x93)},
          {"xterm Ctrl+F12", "\x1b[24;5~", Scan(0x8A)},
          {"older xterm Shift+F1", "\x1bO2P", Scan(0x54)},
          {"Shift+Tab", "\x1b[Z", Scan(0x0F)},
          // screen and tmux, and the Linux console.
          {"screen Home", "\x1b[1~", Scan(0x47)},
          {"screen End", "\x1b[4~", Scan(0x4F)},
          {"Linux console F1", "\x1b[[A", Scan(0x3B)},
          {"Linux console F5", "\x1b[[E", Scan(0x3F)},
          // rxvt.
          {"rxvt Home", "\x1b[7~", Scan(0x47)},
          {"rxvt End", "\x1b[8~", Scan(0x4F)},
          {"rxvt F1", "\x1b[11~", Scan(0x3B)},
          {"rxvt F4", "\x1b[14~", Scan(0x3E)},
          {"rxvt Shift+Up", "\x1b[a", Scan(0x48)},
          {"rxvt Ctrl+Left", "\x1bOd", Scan(0x73)},
          {"rxvt Ctrl+PgUp", "\x1b[5^", Scan(0x84)},
          {"rxvt Shift+Delete", "\x1b[3$", Scan(0x53)},
          {"rxvt Alt+Up", "\x1b\x1b[A", Scan(0x98)},
          // Keys in a row, and a key between characters.
          {"Down then Up", "\x1b[B\x1b[A", {0, 0x50, 0, 0x48}},
          {"a, Home, b", "a\x1b[1~b", {'a', 0, 0x47, 'b'}},
      },
      InputCharset::Utf8());
}

// F1 to F12 in each terminal, one row per key: a key decoded as its neighbour fails its row.
TEST(KeyDecoderTest, FunctionKeysF1ToF12InEveryTerminal) {
  // Neither side runs evenly, so no single offset maps one to the other. The numbers skip 16 and
  // 22 (F5 is 15, F6 is 17, F10 is 21, F11 is 23), and the scan codes run from 3Bh to 44h for F1
  // to F10 and then jump to 85h and 86h.
  ExpectKeys(
      {
          // xterm and its kin, screen and tmux.
          {"xterm F1", "\x1bOP", Scan(0x3B)},
          {"xterm F2", "\x1bOQ", Scan(0x3C)},
          {"xterm F3", "\x1bOR", Scan(0x3D)},
          {"xterm F4", "\x1bOS", Scan(0x3E)},
          {"xterm F5", "\x1b[15~", Scan(0x3F)},
          {"xterm F6", "\x1b[17~", Scan(0x40)},
          {"xterm F7", "\x1b[18~", Scan(0x41)},
          {"xterm F8", "\x1b[19~", Scan(0x42)},
          {"xterm F9", "\x1b[20~", Scan(0x43)},
          {"xterm F10", "\x1b[21~", Scan(0x44)},
          {"xterm F11", "\x1b[23~", Scan(0x85)},
          {"xterm F12", "\x1b[24~", Scan(0x86)},
          // The Linux console.
          {"Linux console F1", "\x1b[[A", Scan(0x3B)},
          {"Linux console F2", "\x1b[[B", Scan(0x3C)},
          {"Linux console F3", "\x1b[[C", Scan(0x3D)},
          {"Linux console F4", "\x1b[[D", Scan(0x3E)},
          {"Linux console F5", "\x1b[[E", Scan(0x3F)},
          {"Linux console F6", "\x1b[17~", Scan(0x40)},
          {"Linux console F7", "\x1b[18~", Scan(0x41)},
          {"Linux console F8", "\x1b[19~", Scan(0x42)},
          {"Linux console F9", "\x1b[20~", Scan(0x43)},
          {"Linux console F10", "\x1b[21~", Scan(0x44)},
          {"Linux console F11", "\x1b[23~", Scan(0x85)},
          {"Linux console F12", "\x1b[24~", Scan(0x86)},
          // rxvt.
          {"rxvt F1", "\x1b[11~", Scan(0x3B)},
          {"rxvt F2", "\x1b[12~", Scan(0x3C)},
          {"rxvt F3", "\x1b[13~", Scan(0x3D)},
          {"rxvt F4", "\x1b[14~", Scan(0x3E)},
          {"rxvt F5", "\x1b[15~", Scan(0x3F)},
          {"rxvt F6", "\x1b[17~", Scan(0x40)},
          {"rxvt F7", "\x1b[18~", Scan(0x41)},
          {"rxvt F8", "\x1b[19~", Scan(0x42)},
          {"rxvt F9", "\x1b[20~", Scan(0x43)},
          {"rxvt F10", "\x1b[21~", Scan(0x44)},
          {"rxvt F11", "\x1b[23~", Scan(0x85)},
          {"rxvt F12", "\x1b[24~", Scan(0x86)},
      },
      InputCharset::Utf8());
}

TEST(KeyDecoderTest, UnknownSequencesAreSwallowedWhole) {
  // The character after each sequence shows where the decoder stopped: stopping early would type
  // the rest of the sequence, stopping late would lose that character. The cursor report ends in
  // R, the letter that also ends xterm's F3, and must not become that key. The 40 digits check
  // that a sequence too long to keep is still swallowed up to its final byte. A control byte or a
  // new Esc inside a sequence drops what was begun and then acts itself.
  ExpectKeys(
      {
          {"an unknown number",
           "\x1b[99~"
           "1",
           {'1'}},
          {"a combination the PC lacks (Ctrl+Shift+Up)",
           "\x1b[1;6A"
           "1",
           {'1'}},
          {"Alt with a key that has Alt already",
           "\x1b\x1b[1;3A"
           "1",
           {'1'}},
          {"a private reply",
           "\x1b[?1;2c"
           "1",
           {'1'}},
          {"a mouse report",
           "\x1b[<0;10;5M"
           "1",
           {'1'}},
          {"a cursor report",
           "\x1b[12;40R"
           "1",
           {'1'}},
          {"a key in another protocol",
           "\x1b[97;5u"
           "1",
           {'1'}},
          {"an intermediate byte",
           "\x1b[1 q"
           "1",
           {'1'}},
          {"an overlong sequence",
           "\x1b[" + std::string(40, '1') +
               "~"
               "2",
           {'2'}},
          {"Linux console Esc [ [ with another letter",
           "\x1b[[Z"
           "1",
           {'1'}},
          {"a sequence cut short", "\x1b[1", {}},
          {"a sequence cut by a key", "\x1b[1\r", {13}},
          {"a sequence cut by a new one", "\x1b[1\x1b[B", Scan(0x50)},
      },
      InputCharset::Utf8());
}

TEST(KeyDecoderTest, EscAloneAndAlt) {
  // Esc is a key, the mark of Alt and the start of a sequence, and only what follows tells which.
  // "\x1bO" is Alt+O only if nothing comes after it, since "\x1bOA" is Up. Letters give the same
  // code in either case, and the digits run from 78h for 1 to 81h for 0. An Alt combination
  // without a code must take its whole character along: both bytes of a umlaut go, and the
  // following a is typed.
  ExpectKeys(
      {
          {"Esc alone", "\x1b", {27}},
          {"Alt+Esc", "\x1b\x1b", Scan(0x01)},
          {"Alt+Q is not Q", "\x1bq", Scan(0x10)},
          {"Alt+Shift+Y", "\x1bY", Scan(0x15)},
          {"Alt+M", "\x1bm", Scan(0x32)},
          {"Alt+1",
           "\x1b"
           "1",
           Scan(0x78)},
          {"Alt+0",
           "\x1b"
           "0",
           Scan(0x81)},
          {"Alt+O when nothing follows", "\x1bO", Scan(0x18)},
          {"Alt with punctuation is dropped",
           "\x1b,"
           "a",
           {'a'}},
          {"Alt with a umlaut is dropped whole",
           "\x1b\xc3\xa4"
           "a",
           {'a'}},
          {"Alt with Enter is dropped",
           "\x1b\r"
           "a",
           {'a'}},
          {"Alt+F1 (Linux console)", "\x1b\x1b[[A", Scan(0x68)},
      },
      InputCharset::Utf8());
}

// The terminal console flushes when the escape delay passes; until then a begun key waits.
TEST(KeyDecoderTest, ABegunKeyWaitsForItsBytesOrTheDelay) {
  // One decoder serves all three parts below. Clearing keys does not reset it, so each part has to
  // leave it with nothing pending.
  KeyDecoder decoder(InputCharset::Utf8());
  std::deque<uint8_t> keys;
  decoder.Feed(0x1B, keys);
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed('[', keys);
  decoder.Feed('1', keys);
  EXPECT_TRUE(decoder.Pending());
  // Nothing may come out early: an Esc handed over now could not be taken back when the rest turns
  // out to be Home.
  EXPECT_TRUE(keys.empty());
  decoder.Feed('~', keys);
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(keys, (std::deque<uint8_t>{0, 0x47}));

  keys.clear();
  decoder.Feed(0x1B, keys);
  // The flush stands for the delay running out, which makes the waiting byte a plain Esc. Without
  // it the second 1Bh would join the first as Alt+Esc, and the keys would be 0 and 01h.
  decoder.Flush(keys);
  decoder.Feed(0x1B, keys);
  decoder.Flush(keys);
  EXPECT_EQ(keys, (std::deque<uint8_t>{27, 27})) << "two Esc presses, each on its own";

  keys.clear();
  // C3h opens a two-byte character, so it waits as an Esc does. Flushing it gives no key, unlike
  // the lone Esc, because half a character means nothing.
  decoder.Feed(0xC3, keys);
  EXPECT_TRUE(decoder.Pending());
  decoder.Flush(keys);
  decoder.Feed('6', keys);
  EXPECT_EQ(keys, (std::deque<uint8_t>{'6'})) << "a cut character never blocks the keys";
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
