/*
 * Maps between the names a user types, the catalogue's keys and indexes, and the texts shown for
 * them. Lookups that find no type return an empty value, or 0 for the top address, so callers must
 * check the key first.
 */
#include "cli/type_names.h"

#include <cctype>
#include <cstdio>

#include "types/catalogue.h"

namespace kavor::cli {

namespace {

std::string Upper(std::string text) {
  // The cast matters because toupper is undefined for a negative char.
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

}  // namespace

std::vector<std::string> NamesOfType(int type_index) {
  const EpromType* type = FindType(type_index);
  if (type == nullptr) return {};
  const std::vector<std::string_view> parts = PartNamesOf(*type);
  return {parts.begin(), parts.end()};
}

std::optional<char> TypeKeyOf(const std::string& name) {
  const std::string wanted = Upper(name);
  for (const EpromType& type : TypeCatalogue()) {
    // wanted is already in upper case, so "a" matches key A; the first match in catalogue order
    // wins.
    if (wanted.size() == 1 && wanted[0] == type.key) return type.key;
    for (const std::string& shown : NamesOfType(type.index)) {
      if (Upper(shown) == wanted) return type.key;
    }
  }
  return std::nullopt;
}

int32_t TypeTopOf(char key) {
  const EpromType* type = FindType(TypeIndexForKey(static_cast<uint8_t>(key)));
  return type != nullptr ? type->top : 0;
}

std::string TypeNameOf(int type_index) {
  const EpromType* type = FindType(type_index);
  if (type == nullptr) return "";
  std::string name(type->name);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::string HexText(int64_t value) {
  char text[24];
  // The sign is printed apart from the magnitude, so -255 gives "-FF" and not a two's complement
  // pattern.
  std::snprintf(text, sizeof text, "%s%llX", value < 0 ? "-" : "",
                static_cast<unsigned long long>(value < 0 ? -value : value));
  return text;
}

}  // namespace kavor::cli
