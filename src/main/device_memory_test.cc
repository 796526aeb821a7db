#include "main/device_memory.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;

TEST(DeviceMemory, NearestPowerOfTwoFromAQuarterToEight) {
  const struct {
    std::uint64_t bytes;
    double gb;
  } cases[] = {
      {0, 0},                 // unknown: no hint
      {100 * kMiB, 0.25},     // small machines report the floor
      {512 * kMiB, 0.5},
      {3 * kGiB / 2 - kMiB, 1},  // 1.5 GB less a little rounds down
      {3 * kGiB / 2, 1},         // a tie rounds down
      {2 * kGiB - 300 * kMiB, 2},  // what the kernel reports of 2 GB
      {3 * kGiB, 2},
      {7 * kGiB, 8},
      {8 * kGiB - 200 * kMiB, 8},
      {23 * kGiB, 8},         // capped, as browsers do
      {512 * kGiB, 8},
  };
  for (const auto& c : cases) EXPECT_EQ(device_memory_gb(c.bytes), c.gb) << c.bytes;
}

TEST(DeviceMemory, ScriptDefinesTheHintUnlessTheViewHasOne) {
  EXPECT_EQ(device_memory_script(0), "");
  const std::string script = device_memory_script(0.25);
  EXPECT_NE(script.find("'deviceMemory' in Navigator.prototype)return"), std::string::npos);
  EXPECT_NE(script.find("return 0.25;"), std::string::npos);
  EXPECT_NE(device_memory_script(8).find("return 8;"), std::string::npos);
}

TEST(DeviceMemory, ThisMachineHasMemory) { EXPECT_GT(physical_memory_bytes(), 64 * kMiB); }

}  // namespace
}  // namespace orvel
