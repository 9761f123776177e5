// The XML lists are read from their own bytes alone: an external entity or DTD is never
// loaded (a file it names is not read), and a list that declares entities (an entity bomb,
// an external entity) is refused before any is expanded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "romlists/list_files.h"
#include "romlists_fixture.h"

namespace kavor::romlists {
namespace {
namespace KAVOR_UNITY_ID {

constexpr const char* kSecret = "TOP-SECRET-TEXT";

// "billion laughs": ten entities of ten of the one before, 10^9 copies of "lol" expanded.
std::string LaughsDtd() {
  std::string dtd = "  <!ENTITY lol0 \"lol\">\n";
  for (int level = 1; level <= 9; ++level) {
    dtd += "  <!ENTITY lol" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) dtd += "&lol" + std::to_string(level - 1) + ";";
    dtd += "\">\n";
  }
  return dtd;
}

class XmlSafetyTest : public ListFolderTest {
 protected:
  void SetUp() override { secret_ = Write("secret.txt", kSecret); }

  // Whether any text of the index holds the secret.
  static bool HoldsSecret(const RomIndex& index) {
    return index.pool().find(kSecret) != std::string::npos;
  }

  std::string secret_;
};

// A list that declares entities of its own is refused, whatever they are, before the
// document's first element is used; nothing of it goes into the index.
TEST_F(XmlSafetyTest, AListDeclaringEntitiesIsRefused) {
  const std::string laughs = LaughsDtd();
  std::string big(100000, 'a');
  std::string many_refs;
  for (int i = 0; i < 1000; ++i) many_refs += "&big;";
  const struct {
    const char* what;
    std::string internal_subset;
    std::string description;  // the first set's
    std::string rom_name;
  } cases[] = {
      {"an external entity naming a file", "<!ENTITY xxe SYSTEM \"file://" + secret_ + "\">",
       "&xxe;", "a.bin"},
      {"an external entity by a relative name", "<!ENTITY xxe SYSTEM \"secret.txt\">", "&xxe;",
       "a.bin"},
      {"billion laughs in a text", laughs, "&lol9;", "a.bin"},
      {"billion laughs in an attribute", laughs, "laughs", "&lol9;"},
      {"a large entity used many times", "<!ENTITY big \"" + big + "\">", many_refs, "a.bin"},
      {"a parameter entity declaring another", "<!ENTITY % pe \"<!ENTITY inner 'x'>\"> %pe;",
       "&inner;", "a.bin"},
      {"an external parameter entity", "<!ENTITY % ext SYSTEM \"file://" + secret_ + "\"> %ext;",
       "text", "a.bin"},
      {"an entity never used", "<!ENTITY unused \"x\">", "text", "a.bin"},
  };
  for (const auto& c : cases) {
    const std::string list = "<?xml version=\"1.0\"?>\n<!DOCTYPE softwarelist [\n" +
                             c.internal_subset +
                             "\n]>\n<softwarelist name=\"bomb\" description=\"a bomb\">\n"
                             "  <software name=\"s\"><description>" +
                             c.description +
                             "</description>\n"
                             "    <part name=\"cart\"><dataarea name=\"rom\"><rom name=\"" +
                             c.rom_name +
                             "\" size=\"1\" crc=\"00000001\"/></dataarea></part>\n"
                             "  </software>\n</softwarelist>\n";
    const long peak_before = PeakKib();
    RomIndex index;
    const std::string path = Write("bomb.xml", list);
    const Status read = ReadRomList(path, index);
    ASSERT_FALSE(read) << c.what;
    EXPECT_NE(read.message().find(path + ": "), std::string::npos) << c.what;
    // Refused as it declares them, or by libxml2's own guard where the reader, reading ahead,
    // meets the bomb before the list's root is given.
    EXPECT_NE(read.message().find("XML entities"), std::string::npos)
        << c.what << ": " << read.message();
    EXPECT_TRUE(index.roms().empty()) << c.what;
    EXPECT_TRUE(index.lists().empty()) << c.what;
    EXPECT_FALSE(HoldsSecret(index)) << c.what;
    // Nothing was expanded: the peak grew by far less than one expansion would take.
    EXPECT_LT(PeakKib() - peak_before, 64 * 1024) << c.what;
  }
}

// A list naming an external DTD of its own (MAME's lists name softwarelist.dtd) is read
// without it: the entities and default attributes it declares are not there.
TEST_F(XmlSafetyTest, AnExternalDtdIsNeverLoaded) {
  const std::string dtd = Write("evil.dtd", std::string("<!ENTITY leak \"") + kSecret +
                                                "\">\n<!ATTLIST rom status CDATA \"nodump\">\n");
  for (const std::string& system_id : {"file://" + dtd, dtd, std::string("evil.dtd")}) {
    const std::string list = "<?xml version=\"1.0\"?>\n<!DOCTYPE softwarelist SYSTEM \"" +
                             system_id +
                             "\">\n<softwarelist name=\"ext\" description=\"external\">\n"
                             "  <software name=\"s\"><description>leak: &leak;</description>\n"
                             "    <part name=\"cart\"><dataarea name=\"rom\">"
                             "<rom name=\"a.bin\" size=\"1\" crc=\"00000001\"/>"
                             "</dataarea></part>\n  </software>\n</softwarelist>\n";
    RomIndex index;
    const Status read = ReadRomList(Write("ext.xml", list), index);
    ASSERT_TRUE(read) << system_id << ": " << read.message();
    index.Finish();
    // The DTD's default status "nodump" would have left the ROM out.
    EXPECT_EQ(RomLines(index), std::vector<std::string>{"ext/s (leak:): a.bin 1 00000001"})
        << system_id;
    EXPECT_FALSE(HoldsSecret(index)) << system_id;
  }
}

// An XInclude is not followed: its element is one the reader passes over.
TEST_F(XmlSafetyTest, AnXIncludeIsNotFollowed) {
  const std::string included =
      Write("included.xml", std::string("<software name=\"") + kSecret +
                                "\"><part><dataarea><rom name=\"x.bin\" size=\"1\" "
                                "crc=\"00000002\"/></dataarea></part></software>");
  const std::string list =
      "<?xml version=\"1.0\"?>\n<softwarelist name=\"inc\" "
      "xmlns:xi=\"http://www.w3.org/2001/XInclude\">\n"
      "  <xi:include href=\"file://" +
      included +
      "\"/>\n  <software name=\"s\"><part><dataarea>"
      "<rom name=\"a.bin\" size=\"1\" crc=\"00000001\"/></dataarea></part></software>\n"
      "</softwarelist>\n";
  RomIndex index;
  const Status read = ReadRomList(Write("inc.xml", list), index);
  ASSERT_TRUE(read) << read.message();
  index.Finish();
  EXPECT_EQ(RomLines(index), std::vector<std::string>{"inc/s (): a.bin 1 00000001"});
  EXPECT_FALSE(HoldsSecret(index));
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::romlists
