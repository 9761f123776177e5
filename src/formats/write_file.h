// Writing an image to a file: raw, or through SRecord's library as Intel HEX or S-records.
// The library writes into memory; the file is then replaced whole (system/files.h), so a
// failure leaves the old file as it was and the library never ends the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/file_formats.h"
#include "formats/image.h"
#include "system/result.h"

namespace kavor {

// The file's bytes, exactly as WriteImageFile puts them on the disk. Load files hold the
// image's addresses, as srec_cat writes them (S-records with a termination record besides); a
// raw file holds its bytes from the lowest address on, gaps FFh. An empty image is an empty
// raw file and a load file with no data records.
Result<std::vector<uint8_t>> RenderImage(const Image& image, OutputFormat format);

// Renders the image and makes `path` hold exactly that. A failure's message begins with
// `path` where the file is at fault.
Status WriteImageFile(const std::string& path, const Image& image, OutputFormat format);

}  // namespace kavor
