// The process's peak resident memory, for the benchmarks that report what a step costs.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace kavor::bench {

// The peak resident memory in KiB (VmHWM).
inline int64_t PeakKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
  }
  return 0;
}

// Sets the peak back to what is resident now, where the system allows that.
inline void ClearPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace kavor::bench
