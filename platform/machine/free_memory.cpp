/*
 * Gives the available memory in bytes from /proc/meminfo, or else the free RAM from sysinfo, or 0
 * if both fail.
 */
#include "platform/machine/free_memory.h"

#include <sys/sysinfo.h>

#include <fstream>
#include <string>

namespace zelk::platform {

uint64_t MeasureFreeMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t value = 0;
  std::string unit;
  while (meminfo >> key >> value >> unit) {
    // The file counts in KiB: 2048 becomes 2097152 bytes.
    if (key == "MemAvailable:") return value * 1024;
  }
  struct sysinfo info {};
  if (sysinfo(&info) == 0) return static_cast<uint64_t>(info.freeram) * info.mem_unit;
  return 0;
}

}  // namespace zelk::platform
