/*
 * Runs the decoder and the encoder over tables of input and expected output, then checks on a file
 * name that decoding undoes encoding.
 */
#include "main/percent_coding.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

using Pair = std::pair<std::string, std::string>;

class PercentDecode : public testing::TestWithParam<Pair> {};
TEST_P(PercentDecode, GivesTheExpectedText) { EXPECT_EQ(percent_decode(GetParam().first), GetParam().second); }
// ED A0 80 gives three replacements: A0 may not follow ED, so ED fails alone, and A0 and 80 are
// then each refused as lead bytes. The NUL case needs the counted string constructor, as a plain
// literal would end at the zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, PercentDecode,
    testing::Values(Pair{"a%20b", "a b"}, Pair{"%41%6a", "Aj"}, Pair{"100%", "100%"}, Pair{"%4", "%4"},
                    Pair{"%zz%2", "%zz%2"}, Pair{"a+b", "a+b"}, Pair{"%2F", "/"}, Pair{"%252F", "%2F"},
                    Pair{"%C3%A9", "\xC3\xA9"},                       // é
                    Pair{"%FF", "\xEF\xBF\xBD"},                      // invalid byte
                    Pair{"%C3", "\xEF\xBF\xBD"},                      // cut sequence
                    Pair{"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
                    Pair{"%F0%9F%98%80", "\xF0\x9F\x98\x80"},         // emoji
                    Pair{"%00", std::string(1, '\0')}, Pair{"", ""}));

class PercentEncode : public testing::TestWithParam<Pair> {};
TEST_P(PercentEncode, GivesTheExpectedText) { EXPECT_EQ(percent_encode(GetParam().first), GetParam().second); }
INSTANTIATE_TEST_SUITE_P(Cases, PercentEncode,
                         testing::Values(Pair{"a b", "a%20b"}, Pair{"CT.1-2_3~x", "CT.1-2_3~x"},
                                         Pair{"a/b?c#d%", "a%2Fb%3Fc%23d%25"}, Pair{"\xC3\xA9", "%C3%A9"},
                                         Pair{"+", "%2B"}));

// The name holds a space, a slash, a percent sign and a two-byte letter, each of which must be
// escaped.
TEST(PercentCoding, EncodeThenDecodeGivesTheNameBack) {
  std::string name = "Brustkorb 1/2 (é) #3%.dcm";
  EXPECT_EQ(percent_decode(percent_encode(name)), name);
}

}  // namespace
}  // namespace orvel
