// The names of the file formats, as --format takes them. Files are read in every format
// SRecord knows, and raw; they are written raw, as Intel HEX or as Motorola S-records.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavor {

// The name raw files go by, read and written: the bytes themselves, the first at address 0.
inline constexpr std::string_view kRawFormat = "raw";

// The names of the formats a file can be read in, in the order a guess tries them, "raw"
// last (a guess takes raw for anything no other format reads).
std::vector<std::string_view> InputFormatNames();
// The name the format `name` goes by in InputFormatNames(): each name is also known by its
// alias ("intel", "motorola", "binary", SRecord's option names); nothing for an unknown one.
std::optional<std::string_view> InputFormatNamed(std::string_view name);

enum class OutputFormat {
  kRaw,       // the bytes from the image's lowest address to its highest, gaps FFh
  kIntelHex,  // with extended linear address records where the addresses need them
  kSRecord,   // S1, S2 or S3 data records, the shortest the highest address fits
  kS19,       // at least 16-bit addresses (S1)
  kS28,       // at least 24-bit addresses (S2)
  kS37,       // 32-bit addresses (S3)
};

// "raw", "ihex", "srec", "s19", "s28", "s37".
std::string_view OutputFormatName(OutputFormat format);
// The format of a --format name for writing: "raw" or "binary", "ihex", "intel" or "hex",
// "srec" or "motorola", "s19", "s28", "s37"; nothing for another name.
std::optional<OutputFormat> OutputFormatNamed(std::string_view name);
// The format a file's name asks for: .hex, .ihx and .ihex Intel HEX, .s19, .s28 and .s37
// those S-records, .srec and .mot S-records, anything else raw. Either case.
OutputFormat OutputFormatForPath(std::string_view path);
// The input format a file's name asks for, by the same extensions: "ihex" or "srec"; nothing
// for any other name, whose format its content tells.
std::optional<std::string_view> LoadFormatForPath(std::string_view path);

}  // namespace kavor
