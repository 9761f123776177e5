// The simulator's chip table against the program's catalogue, the way a chip database checks
// itself: every part a type screen line names is in the table with the type's size, rated
// voltage and fast trial pulse, and the bench holds that line's first part when the card is
// set up for the type.
#include "sim/chip_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "testing/test_machine.h"
#include "types/catalogue.h"

namespace kavor::sim {
namespace {
namespace KAVOR_UNITY_ID {

TEST(ChipTableTest, EveryPartOfEveryTypeAgreesOnSizeVoltageAndTrialPulse) {
  std::set<std::string_view> named;
  for (const EpromType& type : TypeCatalogue()) {
    const int64_t fast_trial_us =
        type.family == ProgramFamily::k27100 ? 1000 : type.base_pulse / 2 * 1000;
    for (std::string_view part : PartNamesOf(type)) {
      SCOPED_TRACE(::testing::Message() << "type " << type.index << " part " << part);
      named.insert(part);
      const ChipType* chip = FindChip(part);
      ASSERT_NE(chip, nullptr);
      EXPECT_EQ(chip->size, type.size());
      EXPECT_EQ(chip->rated_tenths_v, static_cast<int>(type.voltage));
      EXPECT_EQ(chip->cell_pulse_us, fast_trial_us);
    }
  }
  std::set<std::string_view> table;
  for (const ChipType& chip : ChipTable()) table.insert(chip.part);
  EXPECT_EQ(table, named) << "no part of the table without a type";
  EXPECT_EQ(table.size(), ChipTable().size()) << "each part once";
}

TEST(ChipTableTest, TheBenchHoldsTheFirstPartOfTheLineOfTheTypeTheCardIsSetUpFor) {
  for (const EpromType& type : TypeCatalogue()) {
    SCOPED_TRACE(::testing::Message() << "type " << type.index);
    testing::TestMachine m;
    m.card.InsertBenchChip(1, std::nullopt);
    m.Configure(type.index);
    m.ReadSocket(1, 0);
    ASSERT_NE(m.card.ChipIn(1), nullptr);
    EXPECT_EQ(m.card.ChipIn(1)->type().part, PartNamesOf(type).front());
    EXPECT_TRUE(m.card.faults().empty());
  }
}

TEST(ChipTableTest, APartNamesItsVppAndPgmPinsOnItsPackage) {
  // The 24-pin parts carry Vpp on pin 21 (2716) or on OE/Vpp pin 20 (2732); the 28-pin ones
  // on pin 1, or OE/Vpp pin 22 (27512); the 32-pin ones on pin 1.
  const std::vector<std::tuple<std::string_view, int, int>> pins{
      {"2716", 21, 18}, {"2732A", 20, 18},  {"2764", 1, 27}, {"27C128", 1, 27},
      {"27256", 1, 20}, {"27C512", 22, 20}, {"27101", 1, 31}};
  for (const auto& [part, vpp, pgm] : pins) {
    EXPECT_EQ(FindChip(part)->vpp_pin, vpp) << part;
    EXPECT_EQ(FindChip(part)->pgm_pin, pgm) << part;
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::sim
