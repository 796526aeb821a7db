/*
 * Turns the machine's page count and page size into bytes, rounds them to a power of two in
 * gigabytes and writes that number into a script. Zero means "unknown" at each step: a failed
 * sysconf gives 0 bytes, then 0 GB, then an empty script.
 */
#include "main/device_memory.h"

#include <unistd.h>

#include <cstdio>

namespace orvel {

double device_memory_gb(std::uint64_t physical_bytes) {
  const std::uint64_t mb = physical_bytes / (1024 * 1024);
  if (mb == 0) return 0;
  // The power of two just below and just above, the nearer one winning (a tie goes down).
  std::uint64_t lower = 1;
  while (lower * 2 <= mb) lower *= 2;
  const std::uint64_t upper = lower * 2;
  // 3 GB is 3072 MB, 1024 from both 2048 and 4096, so the tie gives 2.
  const std::uint64_t nearest = mb - lower <= upper - mb ? lower : upper;
  double gb = static_cast<double>(nearest) / 1024.0;
  if (gb < 0.25) gb = 0.25;
  if (gb > 8) gb = 8;
  return gb;
}

std::uint64_t physical_memory_bytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

std::string device_memory_script(double gb) {
  // Negated so that NaN yields no script either.
  if (!(gb > 0)) return {};
  char value[32];
  std::snprintf(value, sizeof value, "%g", gb);
  return std::string("(function(){if('deviceMemory' in Navigator.prototype)return;") +
         "Object.defineProperty(Navigator.prototype,'deviceMemory',{configurable:true,enumerable:true,get:function(){return " +
         value + ";}});})();";
}

}  // namespace orvel
