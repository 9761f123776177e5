// Chip image files of the bench: raw bytes, file byte i is cell i, no header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/result.h"

namespace kavor::sim {

// The whole file. A missing file is an empty image (a blank chip).
Result<std::vector<uint8_t>> ReadImageFile(const std::filesystem::path& file);

// Makes the file hold exactly `bytes`, replacing it whole: a failure leaves the old image.
Status WriteImageFile(const std::filesystem::path& file, std::span<const uint8_t> bytes);

}  // namespace kavor::sim
