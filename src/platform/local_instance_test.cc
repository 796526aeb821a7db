/*
 * Runs both ends of the hand-over inside one process, on real files and sockets in a temporary
 * folder. This works because flock conflicts between two separate opens of a file even within the
 * same process, so a second claim sees the first one's lock as another program would.
 */
#include "platform/local_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>

namespace orvel {
namespace {

namespace fs = std::filesystem;

class LocalInstance : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time apart.
    runtime_ = fs::temp_directory_path() / ("orvel-instance-" + std::to_string(::getpid()));
    fs::create_directories(runtime_);
    // Left uncreated, so that the claim makes it with its own mode.
    folder_ = (runtime_ / "in.orvel.dicomviewer").string();
  }
  void TearDown() override { fs::remove_all(runtime_); }
  fs::path runtime_;
  std::string folder_;
};

TEST(HandOverMessage, KeepsTheFolderAndEveryArgumentInOrder) {
  HandOver h{"/home/a b", {"/usr/bin/OrvelDicomViewer", "study/ct.dcm", "", "-v"}};
  std::string message = encode_hand_over(h);
  // The length is given because the text holds NULs, at which a plain literal would be cut: 9 + 1
  // + 25 + 1 + 12 + 1 + 0 + 1 + 2 = 52.
  EXPECT_EQ(message, std::string("/home/a b\0/usr/bin/OrvelDicomViewer\0study/ct.dcm\0\0-v", 52));
  HandOver back = decode_hand_over(message);
  EXPECT_EQ(back.cwd, h.cwd);
  EXPECT_EQ(back.args, h.args);
  EXPECT_TRUE(decode_hand_over("/only/folder").args.empty());
}

TEST_F(LocalInstance, TheFirstLaunchListensAndALaterOneHandsOverAndEnds) {
  LocalInstanceClaim first = claim_local_instance(folder_, {"/a", {"prog"}});
  ASSERT_TRUE(first.server) << first.error;
  EXPECT_FALSE(first.handed_over);
  struct stat st {};
  ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The later claim blocks until it is acknowledged, so it needs its own thread while this one
  // accepts. Its result is fetched only after that.
  auto later = std::async(std::launch::async, [&] { return claim_local_instance(folder_, {"/b", {"prog", "x.dcm"}}); });
  auto taken = first.server->accept_hand_over(5000);
  LocalInstanceClaim second = later.get();
  EXPECT_TRUE(second.handed_over);
  EXPECT_FALSE(second.server);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->cwd, "/b");
  EXPECT_EQ(taken->args, (std::vector<std::string>{"prog", "x.dcm"}));
}

TEST_F(LocalInstance, ALaterLaunchThatHandsOverAnotherWaySendsNothing) {
  LocalInstanceClaim first = claim_local_instance(folder_, {"/a", {"prog"}});
  ASSERT_TRUE(first.server) << first.error;
  LocalInstanceClaim second = claim_local_instance(folder_, {"/b", {"prog", "x.dcm"}}, false);
  EXPECT_TRUE(second.held_elsewhere);
  EXPECT_FALSE(second.handed_over);
  EXPECT_FALSE(second.server);
  EXPECT_TRUE(second.error.empty());
  // A connection made by the second claim would still be queued on the listener and be taken here.
  EXPECT_FALSE(first.server->accept_hand_over(50));
}

TEST_F(LocalInstance, ALaunchAfterTheFirstEndedBecomesTheRunningInstance) {
  { LocalInstanceClaim first = claim_local_instance(folder_, {"/a", {"prog"}}); ASSERT_TRUE(first.server); }
  // The inner scope has destroyed the first server, and with it the lock and the socket file.
  LocalInstanceClaim again = claim_local_instance(folder_, {"/a", {"prog"}});
  EXPECT_TRUE(again.server) << again.error;
}

TEST_F(LocalInstance, RefusesAFolderOthersMayEnter) {
  // The mode is set separately because the one given at creation depends on the umask.
  fs::create_directories(folder_);
  ::chmod(folder_.c_str(), 0755);
  LocalInstanceClaim claim = claim_local_instance(folder_, {"/a", {"prog"}});
  EXPECT_FALSE(claim.server);
  EXPECT_FALSE(claim.handed_over);
  EXPECT_EQ(claim.error, folder_ + " may be entered by others");
}

TEST_F(LocalInstance, NothingWaitingGivesNoHandOver) {
  LocalInstanceClaim first = claim_local_instance(folder_, {"/a", {"prog"}});
  ASSERT_TRUE(first.server);
  EXPECT_FALSE(first.server->accept_hand_over(50));
}

}  // namespace
}  // namespace orvel
