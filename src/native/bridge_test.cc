/*
 * Feeds message texts to a small dispatcher and compares the parsed replies, then checks the two
 * field readers with tables of messages. echo returns the label and text it was given, which shows
 * that both reach a command, and fail shows how a failure is wrapped. Replies are compared as
 * whole JSON objects, so an extra member fails a test as well as a wrong one.
 */
#include "native/bridge.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvel {
namespace {

using nlohmann::json;

// Throws, and so fails the test, when the body is not held as a string or is not JSON.
json reply_of(const Answer& a) { return json::parse(std::get<std::string>(a.body)); }

BridgeDispatcher echo_dispatcher() {
  BridgeDispatcher d;
  d.add("echo", [](const BridgeCall& call) -> BridgeResult {
    return json{{"label", call.label}, {"text", json_string_field(call.message, "text")}};
  });
  d.add("fail", [](const BridgeCall&) -> BridgeResult { return BridgeFailure{"disk full"}; });
  return d;
}

TEST(BridgeDispatcher, RefusesWhatNamesNoCommandAsUnknown) {
  BridgeDispatcher d = echo_dispatcher();
  // Names match by exact case, so "Echo" finds nothing. A cmd that is a number or an array reads
  // as "", the same as a missing one.
  for (std::string_view body : {"{}", "not json", "", "[1]", "null", R"({"cmd":"Echo"})", R"({"cmd":1})",
                                R"({"cmd":["echo"]})", R"({"cmd":""})", R"({"cmd":"nothing"})"}) {
    Answer a = d.handle("main", body);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.header("Content-Type"), "application/json");
    EXPECT_EQ(reply_of(a), (json{{"error", "unknown command"}})) << body;
  }
}

TEST(BridgeDispatcher, RefusesMessagesNestedTooDeeplyBeforeParsing) {
  BridgeDispatcher d = echo_dispatcher();
  // The command is a valid one, so only the depth check can turn this message away.
  std::string deep = R"({"cmd":"echo","text":"x","k":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_EQ(reply_of(d.handle("main", deep)), (json{{"error", "the message is nested too deeply"}}));
  // Brackets inside strings are text, and ordinary nesting passes.
  std::string text = std::string(40, '[') + R"("{)";
  // The 40 brackets exceed the limit of 16 but sit in a string. dump writes the quote after them
  // as \", so the scan must skip the escape to stay inside the string.
  EXPECT_EQ(reply_of(d.handle("main", json{{"cmd", "echo"}, {"text", text}}.dump())),
            (json{{"value", {{"label", "main"}, {"text", text}}}}));
  // Opens five levels: the message, two arrays, an object and one more array.
  EXPECT_EQ(reply_of(d.handle("main", R"({"cmd":"echo","a":[[{"b":[1]}]]})"))["value"]["label"], "main");
  EXPECT_TRUE(nested_deeper_than("[[[", 2));
  // Only the outer array counts, giving depth 1; the second string starts with an escaped quote.
  EXPECT_FALSE(nested_deeper_than(R"(["[[[[", "\"[[["])", 2));
}

TEST(BridgeDispatcher, AnswersAValueOrAnErrorWithExactlyOneMember) {
  BridgeDispatcher d = echo_dispatcher();
  EXPECT_EQ(reply_of(d.handle("viewer2", R"({"cmd":"echo","text":"héllo"})")),
            (json{{"value", {{"label", "viewer2"}, {"text", "héllo"}}}}));
  EXPECT_EQ(reply_of(d.handle("main", R"({"cmd":"fail"})")), (json{{"error", "disk full"}}));
}

// Holds only while nothing in this test process has called install_bridge, because the installed
// pointer is shared by the whole process.
TEST(BridgeDispatcher, WithoutAnInstalledDispatcherEveryCommandIsUnknown) {
  EXPECT_EQ(reply_of(handle_bridge_message("main", R"({"cmd":"title","title":"x"})")),
            (json{{"error", "unknown command"}}));
}

struct StringCase {
  const char* message;
  const char* want;
};
class JsonStringField : public testing::TestWithParam<StringCase> {};
TEST_P(JsonStringField, ReadsOnlyStringMembers) {
  EXPECT_EQ(json_string_field(json::parse(GetParam().message), "k"), GetParam().want) << GetParam().message;
}
// The last two messages are not objects, so they have no member to read even though the text "k"
// occurs in them.
INSTANTIATE_TEST_SUITE_P(Cases, JsonStringField,
                         testing::Values(StringCase{R"({"k":"text"})", "text"}, StringCase{R"({"k":""})", ""},
                                         StringCase{R"({})", ""}, StringCase{R"({"k":null})", ""},
                                         StringCase{R"({"k":5})", ""}, StringCase{R"({"k":{"a":"b"}})", ""},
                                         StringCase{R"({"k":["x"]})", ""}, StringCase{R"({"k":true})", ""},
                                         StringCase{R"("k")", ""}, StringCase{R"(["k","v"])", ""}));

struct NumberCase {
  const char* message;
  std::int64_t want;
};
class JsonNumberField : public testing::TestWithParam<NumberCase> {};
TEST_P(JsonNumberField, CutsTowardZeroAndSaturates) {
  EXPECT_EQ(json_number_field(json::parse(GetParam().message), "k"), GetParam().want) << GetParam().message;
}
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
// 18446744073709551615 is parsed as unsigned and cut to kMax, while 9223372036854775807 is kMax
// itself and must pass unchanged. A quoted "104" is a string and reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonNumberField,
    testing::Values(NumberCase{R"({"k":104})", 104}, NumberCase{R"({"k":-7})", -7}, NumberCase{R"({"k":2.9})", 2},
                    NumberCase{R"({"k":-2.9})", -2}, NumberCase{R"({"k":1e300})", kMax},
                    NumberCase{R"({"k":-1e300})", kMin}, NumberCase{R"({"k":18446744073709551615})", kMax},
                    NumberCase{R"({"k":9223372036854775807})", kMax}, NumberCase{R"({"k":"104"})", 0},
                    NumberCase{R"({"k":null})", 0}, NumberCase{R"({"k":true})", 0}, NumberCase{R"({})", 0},
                    NumberCase{R"(42)", 0}));

}  // namespace
}  // namespace orvel
