#include "types/catalogue.h"

#include <algorithm>

namespace kavor {

namespace {

using F = ProgramFamily;
using V = ProgramVoltage;

// Adding a type takes its row here, in index order, and kTypeCount one up. The type screen
// lists the rows and asks under the last; its keys end at F, so a sixteenth type also takes a
// key in TypeIndexForKey. The card's latch values of a type follow from its voltage, socket
// layout and family; a new family takes its ProgramFamily, its row in the card's family table
// (card/families.cc) and its rules in the bench's chips (sim/chip.cc). Every part the menu
// line names takes its row in the bench's chip table (sim/chip_table.cc), which models the
// chip on its own and is held to this table by its test.
constexpr std::array<EpromType, kTypeCount> kCatalogue{{
    {.index = 1,
     .key = '1',
     .menu_line = "(1) = 2716           (VPP 25V  )",
     .name = "2716  ",
     .vpp_label = "25V",
     .voltage = V::k25V,
     .top = 0x7FF,
     .base_pulse = 25,
     .family = F::k2716,
     .socket_layout = 1},
    {.index = 2,
     .key = '2',
     .menu_line = "(2) = 2716A,27C16    (VPP 12.5V)",
     .name = "2716  ",
     .vpp_label = "12.5V",
     .voltage = V::k12V5,
     .top = 0x7FF,
     .base_pulse = 25,
     .family = F::k2716,
     .socket_layout = 1},
    {.index = 3,
     .key = '3',
     .menu_line = "(3) = 2732          *(VPP 25V  )",
     .name = "2732  ",
     .vpp_label = "25V",
     .voltage = V::k25V,
     .top = 0xFFF,
     .base_pulse = 10,
     .family = F::k2732,
     .socket_layout = 2},
    {.index = 4,
     .key = '4',
     .menu_line = "(4) = 2732A          (VPP 21V  )",
     .name = "2732A ",
     .vpp_label = "21V",
     .voltage = V::k21V,
     .top = 0xFFF,
     .base_pulse = 10,
     .family = F::k2732,
     .socket_layout = 2},
    {.index = 5,
     .key = '5',
     .menu_line = "(5) = 2732S,27C32    (VPP 12.5V)",
     .name = "2732S ",
     .vpp_label = "12.5V",
     .voltage = V::k12V5,
     .top = 0xFFF,
     .base_pulse = 10,
     .family = F::k2732,
     .socket_layout = 2},
    {.index = 6,
     .key = '6',
     .menu_line = "(6) = 2764          *(VPP 21V  )",
     .name = "2764  ",
     .vpp_label = "21V",
     .voltage = V::k21V,
     .top = 0x1FFF,
     .base_pulse = 8,
     .family = F::k2764,
     .socket_layout = 3},
    {.index = 7,
     .key = '7',
     .menu_line = "(7) = 2764A,27C64    (VPP 12.5V)",
     .name = "2764A ",
     .vpp_label = "12.5V",
     .voltage = V::k12V5,
     .top = 0x1FFF,
     .base_pulse = 8,
     .family = F::k2764,
     .socket_layout = 3},
    {.index = 8,
     .key = '8',
     .menu_line = "(8) = 27128         *(VPP 21V  )",
     .name = "27128 ",
     .vpp_label = "21V",
     .voltage = V::k21V,
     .top = 0x3FFF,
     .base_pulse = 4,
     .family = F::k2764,
     .socket_layout = 4},
    {.index = 9,
     .key = '9',
     .menu_line = "(9) = 27128A,27C128  (VPP 12.5V)",
     .name = "27128A",
     .vpp_label = "12.5V",
     .voltage = V::k12V5,
     .top = 0x3FFF,
     .base_pulse = 4,
     .family = F::k2764,
     .socket_layout = 4},
    {.index = 10,
     .key = 'A',
     .menu_line = "(A) = 27256         *(VPP 21V  )",
     .name = "27256 ",
     .vpp_label = "21V",
     .voltage = V::k21V,
     .top = 0x7FFF,
     .base_pulse = 2,
     .family = F::k27256,
     .socket_layout = 5},
    {.index = 11,
     .key = 'B',
     .menu_line = "(B) = 27256A,27C256  (VPP 12.5V)",
     .name = "27256A",
     .vpp_label = "12.5V",
     .voltage = V::k12V5,
     .top = 0x7FFF,
     .base_pulse = 2,
     .family = F::k27256,
     .socket_layout = 5},
    {.index = 12,
     .key = 'C',
     .menu_line = "(C) = 27512         *(VPP 21V  )",
     .name = "27512 ",
     .vpp_label = "21V",
     .voltage = V::k21V,
     .top = 0xFFFF,
     .base_pulse = 2,
     .family = F::k27512,
     .socket_layout = 6},
    {.index = 13,
     .key = 'D',
     .menu_line = "(D) = 27512A,27C512  (VPP 12.5V)",
     .name = "27512A",
     .vpp_label = "12.5V",
     .voltage = V::k12V5,
     .top = 0xFFFF,
     .base_pulse = 2,
     .family = F::k27512,
     .socket_layout = 6},
    {.index = 14,
     .key = 'E',
     .menu_line = "(E) = 27100          (VPP 12.5V)",
     .name = "27100 ",
     .vpp_label = "12.5V",
     .voltage = V::k12V5,
     .top = 0x1FFFF,
     .base_pulse = 1,
     .family = F::k27100,
     .socket_layout = 8},
    {.index = 15,
     .key = 'F',
     .menu_line = "(F) = 27101          (VPP 12.5V)",
     .name = "27101 ",
     .vpp_label = "12.5V",
     .voltage = V::k12V5,
     .top = 0x1FFFF,
     .base_pulse = 1,
     .family = F::k27100,
     .socket_layout = 7},
}};

// The banner's text of a voltage.
constexpr std::string_view LabelOf(ProgramVoltage voltage) {
  switch (voltage) {
    case V::k12V5:
      return "12.5V";
    case V::k21V:
      return "21V";
    case V::k25V:
      return "25V";
  }
  return "";
}

// A row agrees with itself: its index is its place and its key's, its size a power of two,
// its menu line begins with its key and ends with its voltage label in "(VPP 12.5V)", and the
// label names the voltage switched.
constexpr bool RowAgrees(const EpromType& type, int place) {
  constexpr std::string_view kBlanks = "     ";
  const std::string_view label = type.vpp_label;
  const std::string_view line = type.menu_line;
  if (label.size() > kBlanks.size() || line.size() < 17) return false;
  const std::string_view head = line.substr(0, 6);
  const std::string_view tail = line.substr(line.size() - 11);
  return type.index == place + 1 && TypeIndexForKey(static_cast<uint8_t>(type.key)) == type.index &&
         (type.size() & type.top) == 0 && head[0] == '(' && head[1] == type.key &&
         head.substr(2) == ") = " && tail.substr(0, 5) == "(VPP " &&
         tail.substr(5, label.size()) == label &&
         tail.substr(5 + label.size(), kBlanks.size() - label.size()) ==
             kBlanks.substr(label.size()) &&
         tail.back() == ')' && label == LabelOf(type.voltage);
}

constexpr bool CatalogueAgrees() {
  for (int i = 0; i < kTypeCount; ++i) {
    if (!RowAgrees(kCatalogue[i], i)) return false;
  }
  return true;
}
static_assert(CatalogueAgrees(), "a catalogue row disagrees with its place, key, line or label");

}  // namespace

const std::array<EpromType, kTypeCount>& TypeCatalogue() {
  return kCatalogue;
}

const EpromType* FindType(int type_index) {
  if (type_index < 1 || type_index > kTypeCount) return nullptr;
  return &kCatalogue[type_index - 1];
}

std::vector<std::string_view> PartNamesOf(const EpromType& type) {
  // The names lie between "= " and the voltage's "(", apart by commas, blanks or the "*".
  std::string_view line = type.menu_line;
  line.remove_prefix(line.find('=') + 1);
  line = line.substr(0, line.find('('));
  std::vector<std::string_view> names;
  while (!line.empty()) {
    const size_t end = std::min(line.find_first_of(", *"), line.size());
    if (end > 0) names.push_back(line.substr(0, end));
    line.remove_prefix(std::min(end + 1, line.size()));
  }
  return names;
}

}  // namespace kavor
