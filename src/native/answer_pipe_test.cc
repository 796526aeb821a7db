/*
 * Runs send_answer_packets against drain_packets over a real socket pair and compares what arrives
 * with what a scripted source handed out. Pieces plays the body and receive plays the reader,
 * whose Received carries the joined bytes and the kind of ending back to the checks. The other two
 * tests work on the socket ends directly: one closes the reader before anything is sent, the other
 * queues raw packets to see how much a single drain takes.
 */
#include "native/answer_pipe.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <string>
#include <thread>
#include <vector>

#include "webext/packet_drain.h"

namespace orvel {
namespace {

// Hands out its pieces one per read, then the end (or a break).
class Pieces final : public ByteSource {
 public:
  Pieces(std::vector<std::string> pieces, bool breaks) : pieces_(std::move(pieces)), breaks_(breaks) {}
  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    // A piece must not be empty: read would return 0 for it, which the sender takes as the end of
    // the body.
    if (next_ == pieces_.size()) return breaks_ ? -1 : 0;
    std::string& piece = pieces_[next_];
    std::size_t n = std::min(size, piece.size() - used_);
    piece.copy(buffer, n, used_);
    used_ += n;
    // A piece larger than the buffer is spread over several reads; next_ moves on only when its
    // last byte is out.
    if (used_ == piece.size()) next_++, used_ = 0;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::vector<std::string> pieces_;
  bool breaks_;
  std::size_t next_ = 0, used_ = 0;
};

struct Received {
  std::string body;
  bool complete = false;
  int drains = 0;
};

// Reads the socket as the web extension does: wait until readable, drain, until it ends.
Received receive(int socket, std::size_t capacity) {
  Received out;
  std::vector<char> buffer(capacity);
  for (;;) {
    pollfd p{socket, POLLIN, 0};
    ::poll(&p, 1, 10000);
    Drained got = drain_packets(socket, buffer.data(), buffer.size());
    out.body.append(buffer.data(), got.bytes);
    out.drains++;
    if (got.ended) {
      out.complete = got.complete;
      return out;
    }
  }
}

std::string pattern(std::size_t size) {
  std::string s(size, '\0');
  // i * 31 alone repeats every 256 bytes, so a lost or swapped block could go unnoticed. The
  // shifted term changes the sequence every 4096 bytes: byte 0 is 0, byte 4096 is 1.
  for (std::size_t i = 0; i < size; i++) s[i] = static_cast<char>((i * 31 + (i >> 12)) & 0xff);
  return s;
}

TEST(AnswerPipe, BodiesArriveWholeAndEndMarkedOnlyWhenComplete) {
  struct Case {
    const char* name;
    std::vector<std::size_t> pieces;
    bool breaks;
  };
  // Empty, one small piece, pieces larger than a packet and than the socket holds, a body that breaks off.
  for (const Case& c : {Case{"empty", {}, false}, Case{"small", {10}, false},
                        Case{"large", {3 << 20, 1, 200000, 5 << 20}, false}, Case{"broken", {300000}, true}}) {
    std::string expected;
    std::vector<std::string> pieces;
    for (std::size_t size : c.pieces) {
      pieces.push_back(pattern(size));
      expected += pieces.back();
    }
    auto pair = answer_socket_pair();
    ASSERT_TRUE(pair);
    Pieces source(pieces, c.breaks);
    bool sent = false;
    // The sender needs its own thread, since send blocks once the socket is full and the large
    // body exceeds what it holds.
    std::thread sender([&] {
      sent = send_answer_packets(source, pair->first.get());
      // Closing the end is what lets the reader finish when the body broke off and no end mark was
      // sent.
      pair->first.reset();
    });
    Received got = receive(pair->second.get(), 4u << 20);
    // sent is written by the other thread, so it may be read only after the join.
    sender.join();
    EXPECT_EQ(got.body, expected) << c.name;
    EXPECT_EQ(got.complete, !c.breaks) << c.name;
    EXPECT_EQ(sent, !c.breaks) << c.name;
  }
}

TEST(AnswerPipe, AReaderThatGoesAwayStopsTheSending) {
  auto pair = answer_socket_pair();
  ASSERT_TRUE(pair);
  pair->second.reset();
  Pieces source({pattern(1 << 20)}, false);
  EXPECT_FALSE(send_answer_packets(source, pair->first.get()));
}

TEST(AnswerPipe, ADrainStopsWhileAWholePacketStillFitsAndSaysWhatIsNotTheProtocol) {
  auto pair = answer_socket_pair();
  ASSERT_TRUE(pair);
  std::string packet = std::string(1, kPacketData) + pattern(kPacketBodyBytes);
  for (int i = 0; i < 3; i++) ASSERT_EQ(::send(pair->first.get(), packet.data(), packet.size(), 0), ssize_t(packet.size()));
  // Room for two packet bodies and 100 bytes: after two packets a third no longer fits, so it
  // stays queued for the second drain.
  std::vector<char> buffer(2 * kPacketBodyBytes + 100);
  Drained first = drain_packets(pair->second.get(), buffer.data(), buffer.size());
  EXPECT_EQ(first.bytes, 2 * kPacketBodyBytes);
  EXPECT_FALSE(first.ended);
  Drained second = drain_packets(pair->second.get(), buffer.data(), buffer.size());
  EXPECT_EQ(second.bytes, kPacketBodyBytes);
  EXPECT_FALSE(second.ended);
  ASSERT_EQ(::send(pair->first.get(), "X", 1, 0), 1);
  Drained foreign = drain_packets(pair->second.get(), buffer.data(), buffer.size());
  EXPECT_TRUE(foreign.ended);
  EXPECT_FALSE(foreign.complete);
}

}  // namespace
}  // namespace orvel
