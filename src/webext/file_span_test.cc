/*
 * Runs file_span over a table of spans, checking which it accepts and that an accepted one keeps
 * its offset and length.
 */
#include "webext/file_span.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvel {
namespace {

struct SpanCase {
  const char* name;
  double offset;
  double length;
  std::uint64_t file_size;
  // Whether a span must come back; its expected values are offset and length themselves.
  bool readable;
};

class FileSpanTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(FileSpanTest, accepts_only_whole_spans_inside_the_file) {
  const SpanCase& c = GetParam();
  auto span = file_span(c.offset, c.length, c.file_size);
  ASSERT_EQ(span.has_value(), c.readable) << c.name;
  if (span) {
    // Reached only for accepted rows, whose numbers are whole and in range, so the casts lose
    // nothing.
    EXPECT_EQ(span->offset, static_cast<std::uint64_t>(c.offset));
    EXPECT_EQ(span->length, static_cast<std::uint64_t>(c.length));
  }
}

// Every ordered comparison with NaN is false, so file_span's negated range check refuses it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// For 999 and 2, one byte is left (1000 - 999), so the span is refused. The 1 << 40 file leaves
// the read limit as the only ground for refusal; 1e30 must fail before the integer cast, undefined
// for it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileSpanTest,
    ::testing::Values(SpanCase{"first bytes", 0, 132, 1000, true}, SpanCase{"whole file", 0, 1000, 1000, true},
                      SpanCase{"middle", 500, 100, 1000, true}, SpanCase{"empty at the end", 1000, 0, 1000, true},
                      SpanCase{"one past the end", 0, 1001, 1000, false},
                      SpanCase{"starts past the end", 1001, 0, 1000, false},
                      SpanCase{"ends past the end", 999, 2, 1000, false}, SpanCase{"negative offset", -1, 10, 1000, false},
                      SpanCase{"negative length", 0, -1, 1000, false}, SpanCase{"fractional offset", 0.5, 1, 1000, false},
                      SpanCase{"fractional length", 0, 1.5, 1000, false}, SpanCase{"NaN offset", kNaN, 1, 1000, false},
                      SpanCase{"NaN length", 0, kNaN, 1000, false}, SpanCase{"infinite length", 0, kInf, 1000, false},
                      SpanCase{"over the read limit", 0, kMaxReadBytes + 1, 1ull << 40, false},
                      SpanCase{"offset beyond 64 bits", 1e30, 0, 1000, false}));

}  // namespace
}  // namespace orvel
