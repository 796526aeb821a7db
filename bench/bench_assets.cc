// Time to answer asset requests through the router, decompression included:
// the median over many requests of the largest embedded asset and a small one.
//
//   build/bench_assets [requests]      (default 200)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "main/asset_table.h"
#include "main/router.h"

namespace {

// Times whole requests one after another and returns the middle of the sorted times, so a few slow
// outliers do not move it. For an even count this is the upper of the two middle values: 200
// requests give index 100, the 101st fastest. The count must be at least 1, or there is no element
// to return.
double median_ms(const std::string& target, int requests) {
  std::vector<double> times;
  times.reserve(requests);
  for (int i = 0; i < requests; ++i) {
    auto start = std::chrono::steady_clock::now();
    orvel::Answer answer = orvel::handle_app_request("main", {"GET", target, {}, ""});
    auto end = std::chrono::steady_clock::now();
    if (answer.status != 200) {
      std::fprintf(stderr, "%s answered %d\n", target.c_str(), answer.status);
      std::exit(1);
    }
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int requests = argc > 1 ? std::atoi(argv[1]) : 200;
  auto entries = orvel::embedded_asset_entries();
  // max_element below needs a non-empty table and median_ms at least one request; atoi turns a
  // non-numeric argument into 0, which ends here too.
  if (entries.empty() || requests < 1) return 1;
  auto largest = *std::max_element(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.size < b.size; });
  for (const auto& [label, key] : {std::pair<const char*, std::string>{"largest", largest.key}, {"small", "index.html"}}) {
    std::size_t size = 0;
    for (const auto& e : entries)
      if (key == e.key) size = e.size;
    std::printf("%-8s /%s (%zu bytes): median %.3f ms over %d requests\n", label, key.c_str(), size,
                median_ms("/" + key, requests), requests);
  }
  return 0;
}
