// Chip image files of the bench: raw bytes, file byte i is cell i, no header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace kavor::sim {

// Reads the whole file into `bytes`. A missing file is an empty image (a blank chip). False,
// with `error` saying why, when the file is there but cannot be read.
bool ReadImageFile(const std::filesystem::path& file, std::vector<uint8_t>& bytes,
                   std::string& error);

// Creates or replaces the file with exactly `bytes`. False, with `error`, when that fails.
bool WriteImageFile(const std::filesystem::path& file, std::span<const uint8_t> bytes,
                    std::string& error);

}  // namespace kavor::sim
