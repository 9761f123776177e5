#include "cli/image_files.h"

#include <fstream>
#include <iterator>

#include "cli/type_names.h"

namespace kavor::cli {

RangeImage LoadRangeImage(const std::string& file, const std::optional<std::string>&,
                          AddressRange range, int32_t offset, int32_t) {
  RangeImage image;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    image.refusal = ImageRefusal{"cannot read '" + file + "'", kExitFailure};
    return image;
  }
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  image.bytes.assign(static_cast<size_t>(range.last - range.first + 1), 0xFF);
  for (size_t i = 0; i < data.size(); ++i) {
    const int64_t address = static_cast<int64_t>(i) + offset;
    if (address < range.first || address > range.last) {
      image.refusal =
          ImageRefusal{"'" + file + "' has data at " + HexText(address) + ", outside the range " +
                           HexText(range.first) + "-" + HexText(range.last),
                       kExitUsage};
      return image;
    }
    image.bytes[static_cast<size_t>(address - range.first)] = data[i];
  }
  return image;
}

std::optional<std::string> SaveRangeImage(const std::string& file,
                                          const std::optional<std::string>&, int32_t,
                                          const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return "cannot write '" + file + "'";
  return std::nullopt;
}

}  // namespace kavor::cli
