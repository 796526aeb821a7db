#pragma once
#include <cstdint>
#include <string>

namespace orvel {

// The device-memory hint of the web views (navigator.deviceMemory) as a
// browser reports it: the machine's memory in gigabytes rounded to the nearest
// power of two, from 0.25 to at most 8; 0 when the memory is unknown.
double device_memory_gb(std::uint64_t physical_bytes);

// The machine's physical memory in bytes, 0 when it cannot be read.
std::uint64_t physical_memory_bytes();

// The script, run at document start, that gives pages the hint; empty for 0.
// A web view that has a hint of its own keeps it.
std::string device_memory_script(double gb);

}  // namespace orvel
