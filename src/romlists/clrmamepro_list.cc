/*
 * Reads a DAT of nested "name ( key value ... )" blocks and passes its header, sets and ROMs to a
 * ListBuilder. DatTokens cuts the stream into tokens with one byte of lookahead, and DatReader
 * walks the blocks by recursive descent, skipping those it has no use for. Results go to the
 * builder as they are read, so a failure further on leaves the earlier sets already handed over.
 * Failures travel up as return values, and those of the syntax name the file and line.
 */
#include "romlists/clrmamepro_list.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavor::romlists {

namespace {

// A text longer than this is no list's: the file is refused rather than held in memory.
constexpr size_t kLongestToken = 1 << 20;

// Takes an int so that the -1 of the file's end can be passed in; it counts as no blank.
bool IsDatBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Folds only A-Z, whatever the locale: "ROM" matches "rom".
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

struct DatToken {
  enum class Kind { kOpen, kClose, kWord, kEnd };
  Kind kind = Kind::kEnd;
  std::string text;  // a word's or a quoted text's, without its quotes
  int line = 0;
};

// The DAT's tokens: "(", ")", words and quoted texts, with the line each begins on.
class DatTokens {
 public:
  explicit DatTokens(ListStream& stream) : stream_(stream) {}

  Result<DatToken> Next() {
    DatToken token;
    int c = 0;
    do {
      const Result<int> got = Get();
      if (!got) return got.failure();
      c = *got;
    } while (c >= 0 && IsDatBlank(c));
    // Set only after the blanks are passed, so it is the line the token begins on, even when a
    // quoted text runs over several.
    token.line = line_;
    // The token still has its default kind, kEnd.
    if (c < 0) return token;
    if (c == '"') {
      // A quoted text is a word whatever it holds, so a quoted "(" opens no block.
      token.kind = DatToken::Kind::kWord;
      for (;;) {
        Result<int> got = Get();
        if (!got) return got.failure();
        if (*got < 0) return Refused(token.line, "a quoted text that never ends");
        if (*got == '"') break;
        if (*got == '\\') {
          const Result<int> next = Peek();
          if (!next) return next.failure();
          // A backslash escapes only a quote or another backslash; before anything else it stays
          // in the text. So a\"b becomes a"b, while a\b is kept as it is.
          if (*next == '"' || *next == '\\') got = Get();
          if (!got) return got.failure();
        }
        token.text.push_back(static_cast<char>(*got));
        if (token.text.size() > kLongestToken) return Refused(token.line, "a text of over 1 MiB");
      }
      return token;
    }
    token.text.push_back(static_cast<char>(c));
    for (;;) {
      // Peeking leaves the blank that ends the word unread. Brackets do not end a word: an
      // unquoted foo(1) stays whole, and a bracket counts as one only when it stands alone between
      // blanks.
      const Result<int> next = Peek();
      if (!next) return next.failure();
      if (*next < 0 || IsDatBlank(*next)) break;
      (void)Get();
      token.text.push_back(static_cast<char>(*next));
      if (token.text.size() > kLongestToken) return Refused(token.line, "a word of over 1 MiB");
    }
    if (token.text == "(") {
      token.kind = DatToken::Kind::kOpen;
    } else if (token.text == ")") {
      token.kind = DatToken::Kind::kClose;
    } else {
      token.kind = DatToken::Kind::kWord;
    }
    return token;
  }

  Failure Refused(int line, const std::string& reason) const {
    return {stream_.path() + ": line " + std::to_string(line) + ": " + reason};
  }

 private:
  // The next byte, or -1 at the file's end.
  Result<int> Peek() {
    // Both indexes start at 0, so the first call loads the first block. A read of no bytes is the
    // file's end.
    if (at_ == end_) {
      const Result<size_t> got = stream_.Read(block_);
      if (!got) return got.failure();
      at_ = 0;
      end_ = *got;
      if (end_ == 0) return -1;
    }
    return block_[at_];
  }
  Result<int> Get() {
    const Result<int> c = Peek();
    // Neither the end nor a failure moves the position; only a byte really taken counts towards
    // the line number.
    if (c && *c >= 0) {
      ++at_;
      if (*c == '\n') ++line_;
    }
    return c;
  }

  ListStream& stream_;
  std::vector<uint8_t> block_ = std::vector<uint8_t>(1 << 16);
  size_t at_ = 0;
  size_t end_ = 0;
  int line_ = 1;
};

// The reading of the blocks, one top-level block at a time.
class DatReader {
 public:
  DatReader(ListStream& stream, ListBuilder& builder) : tokens_(stream), builder_(builder) {}

  Status Read() {
    for (;;) {
      Result<DatToken> name = tokens_.Next();
      if (!name) return name.failure();
      if (name->kind == DatToken::Kind::kEnd) return Success();
      // At the top level a bracket without a name before it is refused, not passed over.
      if (name->kind != DatToken::Kind::kWord) {
        return tokens_.Refused(name->line, "a block's name expected, not '" + name->text + "'");
      }
      Result<DatToken> open = tokens_.Next();
      if (!open) return open.failure();
      if (open->kind != DatToken::Kind::kOpen) {
        return tokens_.Refused(open->line, "'(' expected after '" + name->text + "'");
      }
      Status block = Success();
      if (SameWord(name->text, "clrmamepro")) {
        block = Block(name->text, name->line, What::kHeader);
      } else if (SameWord(name->text, "game") || SameWord(name->text, "machine") ||
                 SameWord(name->text, "resource")) {
        builder_.BeginSet();
        block = Block(name->text, name->line, What::kSet);
        // Runs even when the block failed, so each BeginSet has its EndSet before the failure is
        // returned.
        builder_.EndSet();
      } else {
        block = Skip(name->text, name->line);
      }
      if (!block) return block;
    }
  }

 private:
  enum class What { kHeader, kSet, kRom };

  // The keys and values of a block whose "(" was read, up to its ")".
  Status Block(const std::string& block, int line, What what) {
    // Fresh for each block, so no field carries over from one ROM to the next; only a kRom block
    // fills it.
    RomFields rom;
    for (;;) {
      Result<DatToken> key = tokens_.Next();
      if (!key) return key.failure();
      if (key->kind == DatToken::Kind::kClose) break;
      if (key->kind == DatToken::Kind::kEnd) return EndsInside(block, line);
      if (key->kind == DatToken::Kind::kOpen) {
        // A block without a key: nothing this reader uses.
        if (Status skipped = Skip(block, key->line); !skipped) return skipped;
        continue;
      }
      Result<DatToken> value = tokens_.Next();
      if (!value) return value.failure();
      if (value->kind == DatToken::Kind::kEnd) return EndsInside(block, line);
      // The ")" just taken as the value is this block's own, so reading on would run into the
      // enclosing block.
      if (value->kind == DatToken::Kind::kClose) break;  // a key without a value ends it
      if (value->kind == DatToken::Kind::kOpen) {
        Status inner = Success();
        // Only a "rom" directly within a set is read, so the recursion goes one level deep at
        // most; other inner blocks go to Skip, which counts brackets instead.
        if (what == What::kSet && SameWord(key->text, "rom")) {
          inner = Block(key->text, key->line, What::kRom);
        } else {
          inner = Skip(key->text, key->line);
        }
        if (!inner) return inner;
        continue;
      }
      Pair(what, key->text, value->text, rom);
    }
    // Added only at the closing bracket, so the keys may come in any order and a ROM cut off by
    // the file's end is not added.
    if (what == What::kRom) builder_.AddRom(rom);
    return Success();
  }

  // Unknown keys are ignored. A ROM's value is moved out, so the caller must not use it
  // afterwards; when a ROM key comes twice the later value stays, and "status" and "flags" share
  // one field.
  void Pair(What what, const std::string& key, std::string& value, RomFields& rom) {
    switch (what) {
      case What::kHeader:
        if (SameWord(key, "name")) builder_.SetListName(value);
        if (SameWord(key, "description")) builder_.SetListDescription(value);
        break;
      case What::kSet:
        if (SameWord(key, "name")) builder_.SetSetName(value);
        if (SameWord(key, "description")) builder_.SetSetDescription(value);
        break;
      case What::kRom:
        if (SameWord(key, "name")) rom.name = std::move(value);
        if (SameWord(key, "size")) rom.size = std::move(value);
        if (SameWord(key, "crc")) rom.crc = std::move(value);
        if (SameWord(key, "sha1")) rom.sha1 = std::move(value);
        if (SameWord(key, "status") || SameWord(key, "flags")) rom.status = std::move(value);
        break;
    }
  }

  // Passes over a block whose "(" was read, blocks within it too, up to its ")".
  Status Skip(const std::string& block, int line) {
    // Starts at 1 for the bracket already read: "a ( b ) )" takes it to 2, 1 and then 0.
    uint64_t depth = 1;
    while (depth > 0) {
      Result<DatToken> token = tokens_.Next();
      if (!token) return token.failure();
      if (token->kind == DatToken::Kind::kEnd) return EndsInside(block, line);
      if (token->kind == DatToken::Kind::kOpen) ++depth;
      if (token->kind == DatToken::Kind::kClose) --depth;
    }
    return Success();
  }

  // Reports the line passed in for the block, not the file's last line, where the missing bracket
  // would be hard to trace.
  Failure EndsInside(const std::string& block, int line) const {
    return tokens_.Refused(line, "the block '" + block + "' begun here has no ')' before the end");
  }

  DatTokens tokens_;
  ListBuilder& builder_;
};

}  // namespace

Status ReadClrmameproList(ListStream& stream, ListBuilder& builder) {
  DatReader reader(stream, builder);
  Status read = reader.Read();
  // The builder is told of the end only after a complete read; after a failure End is not called.
  if (read) builder.End();
  return read;
}

}  // namespace kavor::romlists
