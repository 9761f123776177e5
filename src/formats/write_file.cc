#include "formats/write_file.h"

#include <srecord/output/file/intel.h>

#include <algorithm>

#include "formats/srecord_formats.h"
#include "system/files.h"
#include "system/memory_file.h"

namespace kavor {
namespace {

// The bytes of address an S-record of the format carries: the format's least, or more where
// the highest address needs them.
int SRecordAddressBytes(const Image& image, OutputFormat format) {
  const int least = format == OutputFormat::kS37 ? 4 : format == OutputFormat::kS28 ? 3 : 2;
  const uint32_t highest = image.empty() ? 0 : image.highest();
  const int needed = highest > 0xFFFFFF ? 4 : highest > 0xFFFF ? 3 : 2;
  return std::max(least, needed);
}

}  // namespace

Result<std::vector<uint8_t>> RenderImage(const Image& image, OutputFormat format) {
  if (format == OutputFormat::kRaw) return RawBytes(image);
  Result<MemoryFile> memory = MemoryFile::Create();
  if (!memory.ok()) return memory.failure();
  {
    // The library writes the file as its writer goes and closes it when the writer goes.
    srecord::output::pointer output;
    if (format == OutputFormat::kIntelHex) {
      output = srecord::output_file_intel::create(memory->name());
    } else {
      output = srecord::output_file_motorola::create(memory->name());
      output->address_length_set(SRecordAddressBytes(image, format));
    }
    // The header record names this program, not the library's web address.
    const srecord::record header(srecord::record::type_header, 0,
                                 reinterpret_cast<const uint8_t*>("kavor"), 5);
    output->write_header(&header);
    for (const Segment& s : image.segments()) {
      output->write_data(s.address, s.bytes.data(), s.bytes.size());
    }
    // S-records end with a termination record (S9, S8 or S7, start address 0), which loaders
    // expect; Intel HEX ends with its end-of-file record without one.
    if (format != OutputFormat::kIntelHex) output->write_execution_start_address();
  }
  return memory->Contents();
}

Status WriteImageFile(const std::string& path, const Image& image, OutputFormat format) {
  Result<std::vector<uint8_t>> bytes = RenderImage(image, format);
  if (!bytes.ok()) return Failure{path + ": " + bytes.message()};
  return ReplaceWholeFile(path, *bytes);
}

}  // namespace kavor
