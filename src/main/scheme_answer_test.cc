/*
 * Exercises read_request_body and run_detached without sockets or real threads. FakeBody and a
 * small lambda play the reader, and other lambdas play the thread starter, so each outcome is
 * settled by the time the call returns and can be checked at once.
 */
#include "main/scheme_answer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace orvel {
namespace {

// A reader over `total` bytes of 'x' handed out at most `piece` at a time; counts what it gave.
struct FakeBody {
  std::size_t total;
  std::size_t piece;
  std::size_t given = 0;
  std::ptrdiff_t operator()(char* buffer, std::size_t size) {
    // With total 1000 and piece 300 the reads give 300, 300, 300, 100 and then 0, which marks the
    // end.
    std::size_t n = std::min({size, piece, total - given});
    std::memset(buffer, 'x', n);
    given += n;
    return static_cast<std::ptrdiff_t>(n);
  }
};

TEST(RequestBody, KeepsABodyUpToTheLimit) {
  FakeBody fake{1000, 300};
  RequestBody body = read_request_body(std::ref(fake), 1000);
  EXPECT_FALSE(body.too_large);
  EXPECT_EQ(body.bytes, std::string(1000, 'x'));
}

TEST(RequestBody, StopsReadingAndDropsABodyOverTheLimit) {
  FakeBody fake{1u << 30, 65536};
  // std::ref keeps std::function from copying the reader; otherwise `given` would be counted in
  // the copy and stay 0 here.
  RequestBody body = read_request_body(std::ref(fake), 100000);
  EXPECT_TRUE(body.too_large);
  EXPECT_TRUE(body.bytes.empty());
  // The first 65536 bytes fit; the second read makes 131072, over 100000, and reading stops there.
  EXPECT_LE(fake.given, 100000u + 65536u);
}

TEST(RequestBody, EndsAtAReadFailure) {
  int calls = 0;
  RequestBody body = read_request_body([&](char* buffer, std::size_t) -> std::ptrdiff_t {
    // The first call delivers one byte and the second fails, so the byte already read must
    // survive.
    if (calls++) return -1;
    buffer[0] = 'a';
    return 1;
  });
  EXPECT_EQ(body.bytes, "a");
  EXPECT_FALSE(body.too_large);
}

TEST(RunDetached, RefusesOnThisThreadWhenNoThreadStarts) {
  bool worked = false;
  bool refused = false;
  run_detached([&] { worked = true; }, [&] { refused = true; },
               [](std::function<void()>) { throw std::system_error(EAGAIN, std::generic_category()); });
  EXPECT_FALSE(worked);
  EXPECT_TRUE(refused);
  Answer busy = busy_answer();
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(reason_phrase(busy.status), "Service Unavailable");
}

TEST(RunDetached, RunsTheWorkWhenTheThreadStarts) {
  bool worked = false;
  bool refused = false;
  run_detached([&] { worked = true; }, [&] { refused = true; }, [](std::function<void()> work) { work(); });
  EXPECT_TRUE(worked);
  EXPECT_FALSE(refused);
}

}  // namespace
}  // namespace orvel
