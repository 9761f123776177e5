// The file in memory: opened by its name, it gives what it was made with and takes back what
// was written through the name.
#include "system/memory_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

TEST(MemoryFileTest, ItsNameOpensWhatItHolds) {
  const std::vector<uint8_t> cases[] = {{}, {0x00, 0xFF, 0x0A}, std::vector<uint8_t>(100000, 0x5A)};
  for (const auto& bytes : cases) {
    Result<MemoryFile> file = MemoryFile::Create(bytes);
    ASSERT_TRUE(file.ok()) << file.message();
    std::ifstream in(file->name(), std::ios::binary);
    const std::vector<uint8_t> read{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    EXPECT_EQ(read, bytes) << bytes.size();
    EXPECT_EQ(*file->Contents(), bytes) << bytes.size();
  }
}

TEST(MemoryFileTest, WhatIsWrittenThroughItsNameIsItsContent) {
  Result<MemoryFile> file = MemoryFile::Create(std::vector<uint8_t>{1, 2, 3, 4});
  ASSERT_TRUE(file.ok()) << file.message();
  {
    std::ofstream out(file->name(), std::ios::binary | std::ios::trunc);
    out << "new";
  }
  EXPECT_EQ(*file->Contents(), (std::vector<uint8_t>{'n', 'e', 'w'}));
  // Moved, it is the same file; two files have two names.
  const std::string name = file->name();
  MemoryFile moved = std::move(*file);
  EXPECT_EQ(moved.name(), name);
  EXPECT_EQ(*moved.Contents(), (std::vector<uint8_t>{'n', 'e', 'w'}));
  Result<MemoryFile> other = MemoryFile::Create();
  ASSERT_TRUE(other.ok());
  EXPECT_NE(other->name(), moved.name());
  EXPECT_TRUE(other->Contents()->empty());
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
