/*
 * Stands between the command line's request and the file formats, for loading a chip range and for
 * saving one. Failures of either come back as text for the caller to tell; nothing is printed
 * here.
 */
#include "cli/image_files.h"

#include <variant>

#include "formats/file_formats.h"
#include "formats/image.h"
#include "formats/placement.h"
#include "formats/write_file.h"

namespace kavor::cli {

RangeImage LoadRangeImage(const Request& r, AddressRange range, int32_t chip_top) {
  RangeImage image;
  const EpromRange eprom{static_cast<uint32_t>(range.first), static_cast<uint32_t>(range.last)};
  const std::string format = r.format.value_or(std::string());
  const LoadRules rules{.format = format,
                        .overlap = r.later_wins ? Overlap::kLaterWins : Overlap::kRefused,
                        .offset = r.offset,
                        .size_mismatch_ok = r.size_mismatch_ok,
                        .split = r.split};
  // The last address becomes a size: 1FFFFh gives 20000h bytes. The cast comes before the
  // addition, so the highest int32_t does not overflow.
  PlacedLoad loaded = LoadIntoRange(r.file, rules, eprom, static_cast<uint32_t>(chip_top) + 1);
  // Past this branch the variant holds a PlacedFile, so the std::get below cannot throw. On a
  // refusal the bytes stay empty.
  if (const LoadFailure* failure = std::get_if<LoadFailure>(&loaded)) {
    image.refusal = ImageRefusal{failure->message,
                                 failure->fault == LoadFault::kInput ? kExitFailure : kExitUsage};
    return image;
  }
  PlacedFile& placed = std::get<PlacedFile>(loaded);
  image.bytes = std::move(placed.bytes);
  image.file_bytes = placed.file_bytes;
  return image;
}

std::optional<std::string> SaveRangeImage(const std::string& file, OutputFormat format,
                                          int32_t first, const std::vector<uint8_t>& bytes) {
  Image image;
  // The image is built before the file is written, so a range that Add refuses leaves the output
  // untouched.
  if (const Status added = image.Add(static_cast<uint32_t>(first), bytes); !added) {
    return added.message();
  }
  if (const Status written = WriteImageFile(file, image, format); !written) {
    return written.message();
  }
  return std::nullopt;
}

}  // namespace kavor::cli
