/*
 * Checks version parsing with a table of accepted and refused texts, the identity record built
 * through the big-stack path, and the thread helper beneath it. The helper is tested both for the
 * stack size it delivers and for reporting an impossible size.
 */
#include "main/app_identity.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include "platform/big_stack_thread.h"

namespace orvel {
namespace {

// For a refused text only `valid` is compared; the remaining fields are placeholders.
struct SemVerCase {
  const char* text;
  bool valid;
  unsigned long major, minor, patch;
  const char* pre;
  const char* build;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the version text as the
// parameter instead of raw bytes.
void PrintTo(const SemVerCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseSemVer : public testing::TestWithParam<SemVerCase> {};

TEST_P(ParseSemVer, ReadsOrRefusesTheText) {
  const auto& c = GetParam();
  auto v = parse_semver(c.text);
  ASSERT_EQ(v.has_value(), c.valid) << c.text;
  if (!v) return;
  EXPECT_EQ(v->major, c.major);
  EXPECT_EQ(v->minor, c.minor);
  EXPECT_EQ(v->patch, c.patch);
  EXPECT_EQ(v->pre_release, c.pre);
  EXPECT_EQ(v->build, c.build);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseSemVer,
    testing::Values(SemVerCase{"1.0.27", true, 1, 0, 27, "", ""},
                    SemVerCase{"2.10.3-rc.1+build.7", true, 2, 10, 3, "rc.1", "build.7"},
                    SemVerCase{"0.0.0+exp", true, 0, 0, 0, "", "exp"},
                    SemVerCase{"1.0", false, 0, 0, 0, "", ""},
                    SemVerCase{"1.0.27.4", false, 0, 0, 0, "", ""},
                    SemVerCase{"01.0.0", false, 0, 0, 0, "", ""},
                    SemVerCase{"1.x.0", false, 0, 0, 0, "", ""},
                    SemVerCase{"1.0.0-", false, 0, 0, 0, "", ""},
                    SemVerCase{"", false, 0, 0, 0, "", ""}));

// The expected values are written out, so a version change has to be made here as well as in the
// constant.
TEST(AppContext, CarriesTheProgramsIdentity) {
  AppContext c = build_context_on_big_stack();
  EXPECT_EQ(c.product_name, "Orvel DICOM Viewer");
  EXPECT_EQ(c.exe_name, "OrvelDicomViewer");
  EXPECT_EQ(c.package_name, "orvel-dicom-viewer");
  EXPECT_EQ(c.identifier, "in.orvel.dicomviewer");
  EXPECT_EQ(c.version_text, "1.0.27");
  EXPECT_EQ(c.version.patch, 27u);
}

TEST(BigStackThread, GivesTheWorkTheStackItAskedFor) {
  std::size_t seen = 0;
  auto error = run_on_thread_with_stack(8 * 1024 * 1024, [&] {
    // Asks the running thread for its actual attributes, not the size that was requested. `seen`
    // starts at 0, so the test also fails if the work never ran.
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &seen);
    pthread_attr_destroy(&attr);
  });
  ASSERT_FALSE(error);
  EXPECT_GE(seen, 8u * 1024 * 1024);
}

TEST(BigStackThread, ReportsAStackThatCannotBeHad) {
  // One byte is below the smallest stack pthreads accept, so an error must come back.
  EXPECT_TRUE(run_on_thread_with_stack(1, [] {}).has_value());
}

}  // namespace
}  // namespace orvel
