/*
 * Sends hand-made requests through the router and checks the status, headers and body of each
 * answer. Most tests use in-memory assets, a bridge that records what it was given and a short
 * fake icon, while the file tests register real temporary files under tokens. The token registry
 * and the bridge record live for the whole run, so tests of the bridge body reset the record first
 * and file tests register the tokens they need. The last tests go through the program's own entry
 * point and its compiled-in assets.
 */
#include "main/router.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>

#include <nlohmann/json.hpp>

#include "main/percent_coding.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

// An asset table held in memory. The transparent comparator `std::less<>` lets a string_view be
// looked up without building a string first.
class FakeAssets final : public AssetSource {
 public:
  explicit FakeAssets(std::map<std::string, std::string, std::less<>> files) : files_(std::move(files)) {}
  bool contains(std::string_view key) const override { return files_.contains(key); }
  std::optional<std::string> read(std::string_view key) const override {
    auto it = files_.find(key);
    if (it == files_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, std::string, std::less<>> files_;
};

const std::string kViewer = "<!DOCTYPE html><title>viewer</title>";
const std::string kHub = "<!DOCTYPE html><title>hub</title>";

// Static because RouterDeps keeps only a reference to the table, which must outlive each request.
const FakeAssets& site() {
  // The wasm bytes start with a zero, so their length is given; a plain literal would make an
  // empty string. The last key holds a real space and accent, because the router looks up decoded
  // paths.
  static const FakeAssets assets({{"index.html", kViewer},
                                  {"reports/index.html", kHub},
                                  {"report/edit/index.html", "<!DOCTYPE html>editor"},
                                  {"about.html", "<html>about</html>"},
                                  {"js/core.js", "(function(){})();"},
                                  {"codecs/openjphjs.wasm", std::string("\0asm\1\0\0\0", 8)},
                                  {"release.json", "{\"build\":27}"},
                                  {"assets/app.css", "body{}"},
                                  {"dir name/é.txt", "accented"}});
  return assets;
}

// Shared by the whole run and returned as non-const, so that tests can insert; the router itself
// sees it as const.
FileTokenRegistry& tokens() {
  static FileTokenRegistry registry;
  return registry;
}

// What the fake bridge was last given. The values survive from test to test, so a test must set or
// clear the body before it draws conclusions from it.
std::string g_last_bridge_label, g_last_bridge_body;

// The answer comes from make_response and so starts out with the cross-origin header, which lets
// the tests see that the router takes it off.
Answer fake_bridge(std::string_view label, std::string_view body) {
  g_last_bridge_label = label;
  g_last_bridge_body = body;
  return make_response(200, "application/json", R"({"value":1})");
}

// RouterDeps wants a function that returns a reference, so the string has to be static.
const std::string& fake_icon() {
  static const std::string icon = "\x89PNG\r\n\x1a\nicon";
  return icon;
}

Answer route(const AppRequest& request, std::string_view label = "main") {
  RouterDeps deps{site(), tokens(), fake_bridge, fake_icon};
  return route_app_request(deps, label, request);
}

Answer get(std::string target) { return route({"GET", std::move(target), {}, ""}); }

// Works only for bodies held in memory; std::get throws when the answer carries a FileBody.
std::string text_of(const Answer& a) { return std::get<std::string>(a.body); }

// Reads from the descriptor's current position, not from the start of the file. A range that runs
// to the end is served by moving that position, so this returns just the bytes the range covers.
std::string read_all(FileBody& file) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(file.fd.get(), buf, sizeof buf)) > 0;) out.append(buf, n);
  return out;
}

struct AssetCase {
  std::string target;
  int status;
  std::string type;
  std::string body;
};

// GoogleTest finds this by argument-dependent lookup and prints the target instead of a dump of
// the struct's bytes.
void PrintTo(const AssetCase& c, std::ostream* os) { *os << c.target; }

class AssetRoute : public testing::TestWithParam<AssetCase> {};

TEST_P(AssetRoute, AnswersThePathWithItsAssetOrAFallback) {
  const auto& c = GetParam();
  Answer a = get(c.target);
  EXPECT_EQ(a.status, c.status) << c.target;
  EXPECT_EQ(a.header("Content-Type"), c.type) << c.target;
  EXPECT_EQ(text_of(a), c.body) << c.target;
}

// A path is tried as it stands, then with .html, then as a folder with index.html, and at last as
// the viewer page: "/reports" matches at the third try, and "/js/missing.js" ends at the viewer
// with status 200 and an HTML type. The proxy case with %2F in its query shows that encoded
// slashes are refused only in the path, since the query is cut off before that check.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssetRoute,
    testing::Values(AssetCase{"/", 200, "text/html", kViewer}, AssetCase{"", 200, "text/html", kViewer},
                    AssetCase{"/index.html", 200, "text/html", kViewer},
                    AssetCase{"/?debug=1", 200, "text/html", kViewer},
                    AssetCase{"/reports", 200, "text/html", kHub}, AssetCase{"/reports/", 200, "text/html", kHub},
                    AssetCase{"/reports/?id=4#top", 200, "text/html", kHub},
                    AssetCase{"/about", 200, "text/html", "<html>about</html>"},
                    AssetCase{"/report/edit/", 200, "text/html", "<!DOCTYPE html>editor"},
                    AssetCase{"/no/such/page", 200, "text/html", kViewer},
                    AssetCase{"/js/missing.js", 200, "text/html", kViewer},
                    AssetCase{"/js/core.js", 200, "text/javascript", "(function(){})();"},
                    AssetCase{"/codecs/openjphjs.wasm", 200, "application/wasm", std::string("\0asm\1\0\0\0", 8)},
                    AssetCase{"/release.json", 200, "application/json", "{\"build\":27}"},
                    AssetCase{"/assets/app.css", 200, "text/css", "body{}"},
                    AssetCase{"/dir%20name/%C3%A9.txt", 200, "text/plain", "accented"},
                    AssetCase{"/__proxy", 403, "text/plain", "The proxy answers only pages of the application."},
                    AssetCase{"/__proxy?u=ftp%3A%2F%2Fexample.org", 403, "text/plain",
                              "The proxy answers only pages of the application."}));

class UnsafePath : public testing::TestWithParam<std::string> {};

// The 404 is what proves the refusal: an unknown but acceptable path would fall back to the viewer
// page with status 200.
TEST_P(UnsafePath, IsRefusedBeforeAnythingIsLookedUp) {
  Answer a = get(GetParam());
  EXPECT_EQ(a.status, 404) << GetParam();
  EXPECT_EQ(text_of(a), "Not found");
}

// Encoded slashes are caught in the raw text, as they can't be told from real ones after decoding.
// Dots, backslashes and NUL are caught after decoding, so %2e%2e counts as "..". The /__file/ case
// shows that the check comes before the choice of route.
INSTANTIATE_TEST_SUITE_P(Cases, UnsafePath,
                         testing::Values("/%2e%2e/etc/passwd", "/js/%2E%2E/%2e%2e/x", "/..", "/a/../index.html",
                                         "/reports%2Findex.html", "/reports%2findex.html", "/a%5Cb", "/a\\b",
                                         "/index.html%00.png", "/__file/%2e%2e/x", "relative"));

// Comparing the whole list fixes the order of the headers and also fails when an extra one
// appears.
TEST(Router, GivesTheThreeHeadersInOrderOnAssets) {
  Answer a = get("/js/core.js");
  HeaderList want = {{"Content-Type", "text/javascript"},
                     {"Cache-Control", "no-cache"},
                     {"Access-Control-Allow-Origin", "*"}};
  EXPECT_EQ(a.headers, want);
}

// The viewer page is the last fallback, so only a table without index.html can make an ordinary
// path end in 404.
TEST(Router, AnswersWithNotFoundWhenNoViewerPageExists) {
  FakeAssets empty(std::map<std::string, std::string, std::less<>>{{"js/core.js", "x"}});
  RouterDeps deps{empty, tokens(), fake_bridge, fake_icon};
  Answer a = route_app_request(deps, "main", {"GET", "/anything", {}, ""});
  EXPECT_EQ(a.status, 404);
  EXPECT_EQ(a.header("Content-Type"), "text/plain");
}

TEST(Router, ServesTheApplicationIcon) {
  Answer a = get("/__icon.png");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.header("Content-Type"), "image/png");
  EXPECT_EQ(text_of(a), fake_icon());
}

// ---- bridge route ----

const HeaderList kAppJson = {{"Content-Type", "application/json"}};  // same-origin: no Origin

TEST(BridgeRoute, HandsAnApplicationPostToTheBridgeWithoutCrossOriginHeader) {
  Answer a = route({"POST", "/__native", kAppJson, R"({"cmd":"ready"})"}, "viewer3");
  EXPECT_EQ(g_last_bridge_label, "viewer3");
  EXPECT_EQ(g_last_bridge_body, R"({"cmd":"ready"})");
  EXPECT_EQ(a.status, 200);
  // The exact list proves that the cross-origin header of the fake bridge's answer is gone.
  HeaderList want = {{"Content-Type", "application/json"}, {"Cache-Control", "no-cache"}};
  EXPECT_EQ(a.headers, want);
}

TEST(BridgeRoute, AcceptsTheApplicationOriginWhenTheWebViewSendsIt) {
  // Cleared so that a body left by an earlier test can't make this one pass.
  g_last_bridge_body.clear();
  route({"POST", "/__native", {{"Origin", "orvelapp://localhost"}, {"Content-Type", "application/json"}}, "[1]"});
  EXPECT_EQ(g_last_bridge_body, "[1]");
}

// Header names are matched in any case too. The media type is cut at ";" and put in lower case, so
// "Application/JSON; charset=UTF-8" is compared as "application/json".
TEST(BridgeRoute, AcceptsJsonWithACharsetInAnyCase) {
  g_last_bridge_body.clear();
  route({"POST", "/__native", {{"origin", "orvelapp://localhost"}, {"content-type", "Application/JSON; charset=UTF-8"}}, "{}"});
  EXPECT_EQ(g_last_bridge_body, "{}");
}

// One refused request. `name` becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct RefusalCase {
  std::string name;
  std::string method;
  HeaderList headers;
  int status;
};

class BridgeRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(BridgeRefusal, NeverReachesTheBridge) {
  const auto& c = GetParam();
  // A marker that is still there afterwards shows that the bridge was not called.
  g_last_bridge_body = "untouched";
  Answer a = route({c.method, "/__native", c.headers, R"({"cmd":"open","url":"file:///etc"})"});
  EXPECT_EQ(g_last_bridge_body, "untouched");
  EXPECT_EQ(a.status, c.status);
  EXPECT_EQ(a.header("Content-Type"), "application/json");
  EXPECT_FALSE(a.header("Access-Control-Allow-Origin"));
  auto reply = nlohmann::json::parse(text_of(a));
  EXPECT_TRUE(reply.contains("error"));
}

// The checks run in the order method, origin, content type, and the first that fails sets the
// status. The 405 cases carry good headers, so that only the method is at fault, and likewise
// multipart has the right origin. The lookalike case needs the origin to be compared whole, not by
// prefix, and the Referer case shows that this header cannot make up for a foreign origin.
INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeRefusal,
    testing::Values(
        RefusalCase{"get", "GET", kAppJson, 405}, RefusalCase{"preflight", "OPTIONS", kAppJson, 405},
        RefusalCase{"foreign_site", "POST", {{"Origin", "https://evil.example"}, {"Content-Type", "application/json"}}, 403},
        RefusalCase{"opaque_frame", "POST", {{"Origin", "null"}, {"Content-Type", "application/json"}}, 403},
        RefusalCase{"lookalike", "POST", {{"Origin", "orvelapp://localhost.evil"}, {"Content-Type", "application/json"}}, 403},
        RefusalCase{"foreign_origin_app_referer", "POST",
                    {{"Origin", "null"}, {"Referer", "orvelapp://localhost/"}, {"Content-Type", "application/json"}}, 403},
        RefusalCase{"no_cors_text", "POST", {{"Content-Type", "text/plain"}}, 415},
        RefusalCase{"multipart", "POST", {{"Origin", "orvelapp://localhost"}, {"Content-Type", "multipart/form-data; boundary=x"}}, 415},
        RefusalCase{"no_type", "POST", {{"Origin", "orvelapp://localhost"}}, 415}),
    [](const auto& info) { return info.param.name; });

// The flag alone brings the refusal; the body stays empty here. Method, origin and type are valid
// because they are checked before the size.
TEST(BridgeRoute, RefusesABodyOverTheCapWith413) {
  g_last_bridge_body = "untouched";
  AppRequest request{"POST", "/__native", kAppJson, ""};
  request.body_too_large = true;
  Answer a = route(request);
  EXPECT_EQ(g_last_bridge_body, "untouched");
  EXPECT_EQ(a.status, 413);
  EXPECT_EQ(reason_phrase(a.status), "Content Too Large");
  EXPECT_EQ(nlohmann::json::parse(text_of(a)), (nlohmann::json{{"error", "The message is too large for the bridge."}}));
}

// ---- file route ----

class FileRoute : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("orvel-router-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Returns the full path, ready to be registered under a token. The stream is a temporary that
  // closes at the end of its statement, so the bytes are in the file before the path is returned.
  std::string write(const std::string& name, const std::string& bytes) {
    auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  fs::path dir_;
};

// The token is the text up to the next slash, or all that is left when there is none. The name
// after it is ignored, and the type comes from the registered path, so other%20name.bin is still
// served as DICOM.
TEST_F(FileRoute, StreamsTheFileOfAKnownTokenWhateverNameFollows) {
  tokens().insert("tokA", write("IM1.DCM", "DICM-bytes"));
  for (std::string target : {"/__file/tokA/IM1.DCM", "/__file/tokA/other%20name.bin", "/__file/tokA"}) {
    Answer a = get(target);
    ASSERT_EQ(a.status, 200) << target;
    EXPECT_EQ(a.header("Content-Type"), "application/dicom");
    EXPECT_EQ(a.header("Cache-Control"), "no-cache");
    EXPECT_FALSE(a.header("Access-Control-Allow-Origin"));
    auto* file = std::get_if<FileBody>(&a.body);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size, 10u);
    EXPECT_EQ(read_all(*file), "DICM-bytes");
  }
}

// Both requests end in .dcm, yet the registered paths "scan" and "notes.xyz" decide the type.
TEST_F(FileRoute, TypesAFileByItsOwnPath) {
  tokens().insert("tokB", write("scan", "x"));
  tokens().insert("tokC", write("notes.xyz", "x"));
  EXPECT_EQ(get("/__file/tokB/scan.dcm").header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(get("/__file/tokC/a.dcm").header("Content-Type"), "application/octet-stream");
}

// Covers unknown and empty tokens as well as known tokens whose path is missing or is not a
// regular file. All give the same answer, so a page can't tell these cases apart.
TEST_F(FileRoute, AnswersNotFoundForWhatCannotBeServed) {
  tokens().insert("gone", write("gone.dcm", "x"));
  fs::remove(dir_ / "gone.dcm");
  tokens().insert("folder", dir_.string());
  auto fifo = (dir_ / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  tokens().insert("fifo", fifo);
  tokens().insert("device", "/dev/zero");

  for (std::string target : {"/__file/unknown/x.dcm", "/__file/gone/gone.dcm", "/__file/folder/x", "/__file/device/z",
                             "/__file//x", "/__file/"}) {
    Answer a = get(target);
    EXPECT_EQ(a.status, 404) << target;
    EXPECT_EQ(text_of(a), "Not found");
  }
  // A FIFO with no writer must neither block the request nor be served.
  auto answer = std::async(std::launch::async, [] { return get("/__file/fifo/p"); });
  // Opening a FIFO for reading normally waits for a writer, so the request runs on another thread
  // and has five seconds to answer.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(answer.get().status, 404);
}

TEST_F(FileRoute, DoesNotReadAHugeFileIntoMemory) {
  auto path = dir_ / "huge.bin";
  { std::ofstream(path, std::ios::binary); }
  // The 64-bit type is needed before the shift, as 16 << 30 does not fit in a 32-bit int. The file
  // takes up next to no disk space, but reading it whole would need 16 GiB of memory.
  fs::resize_file(path, std::uint64_t{16} << 30);  // sparse 16 GiB
  tokens().insert("huge", path.string());
  Answer a = get("/__file/huge/huge.bin");
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.body_size(), std::uint64_t{16} << 30);
  EXPECT_TRUE(std::holds_alternative<FileBody>(a.body));
}

struct RangeCase {
  const char* name;
  std::string header;
  int status;
  std::string content_range;
  std::string body;
};

// FileRoute already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would add a second Test base.
class FileRanges : public FileRoute, public testing::WithParamInterface<RangeCase> {};

// The file holds "0123456789" (10 bytes) when asked; "shrank" was 26 bytes
// when handed over and holds its first 10 now.
TEST_P(FileRanges, AnswersTheBytesAsked) {
  const RangeCase& c = GetParam();
  tokens().insert("digits", write("digits.dcm", "0123456789"));
  // The file is cut after its token is registered but before the request, so the "/10" expected
  // for both tokens shows that the size is taken when the request is served.
  auto shrank = write("shrank.dcm", "0123456789abcdefghijklmnop");
  tokens().insert("shrank", shrank);
  fs::resize_file(shrank, 10);
  for (std::string token : {"digits", "shrank"}) {
    Answer a = route({"GET", "/__file/" + token + "/x.dcm", {{"Range", c.header}}, ""});
    ASSERT_EQ(a.status, c.status) << token;
    EXPECT_EQ(a.header("Content-Range").value_or(""), c.content_range) << token;
    EXPECT_FALSE(a.header("Access-Control-Allow-Origin"));
    if (c.status != 206) continue;
    EXPECT_EQ(a.header("Content-Type"), "application/dicom");
    EXPECT_EQ(a.body_size(), c.body.size());
    // A range that reaches the last byte, such as 7-9 of 10, comes as a descriptor; one that stops
    // earlier, such as 0-3, comes as a string. Both forms must give the same bytes.
    auto* file = std::get_if<FileBody>(&a.body);
    EXPECT_EQ(file ? read_all(*file) : text_of(a), c.body) << token;
  }
}

// For 10 bytes, "-40" is cut to 10 and starts at 0, and the end 25 of "8-25" is cut to 9. A start
// of 10 is refused because the last valid offset is 9. The list fails because "1,4-5", the text
// after the first dash, is not a whole number, and the too_big case fails because its end does not
// fit in 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileRanges,
    testing::Values(RangeCase{"first_bytes", "bytes=0-3", 206, "bytes 0-3/10", "0123"},
                    RangeCase{"middle", "bytes=4-6", 206, "bytes 4-6/10", "456"},
                    RangeCase{"to_the_end", "bytes=7-", 206, "bytes 7-9/10", "789"},
                    RangeCase{"suffix", "bytes=-3", 206, "bytes 7-9/10", "789"},
                    RangeCase{"suffix_longer_than_file", "bytes=-40", 206, "bytes 0-9/10", "0123456789"},
                    RangeCase{"end_past_the_end", "bytes=8-25", 206, "bytes 8-9/10", "89"},
                    RangeCase{"unit_in_capitals", "Bytes=1-1", 206, "bytes 1-1/10", "1"},
                    RangeCase{"start_past_the_end", "bytes=10-20", 416, "bytes */10", ""},
                    RangeCase{"empty_suffix", "bytes=-0", 416, "bytes */10", ""},
                    RangeCase{"reversed", "bytes=5-2", 416, "bytes */10", ""},
                    RangeCase{"several", "bytes=0-1,4-5", 416, "bytes */10", ""},
                    RangeCase{"other_unit", "items=0-1", 416, "bytes */10", ""},
                    RangeCase{"no_numbers", "bytes=-", 416, "bytes */10", ""},
                    RangeCase{"not_a_number", "bytes=a-b", 416, "bytes */10", ""},
                    RangeCase{"too_big", "bytes=0-99999999999999999999999", 416, "bytes */10", ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(FileRoute, ServesTheWholeFileWithoutARangeAndSaysRangesAreTaken) {
  tokens().insert("whole", write("whole.dcm", "0123456789"));
  Answer a = get("/__file/whole/whole.dcm");
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.header("Accept-Ranges"), "bytes");
  EXPECT_FALSE(a.header("Content-Range"));
  EXPECT_EQ(read_all(std::get<FileBody>(a.body)), "0123456789");
  // A range of a file that is gone is still "not found".
  fs::remove(dir_ / "whole.dcm");
  // The file is opened before the Range header is looked at, so a missing file gives 404 and not
  // 416.
  EXPECT_EQ(route({"GET", "/__file/whole/whole.dcm", {{"Range", "bytes=0-3"}}, ""}).status, 404);
}

// ---- the real compiled-in table ----

std::string encoded_target(std::string_view key) {
  // Each segment is encoded by itself, because percent_encode would turn a slash into %2F, which
  // the router refuses. The key "dir name/a.txt" becomes "/dir%20name/a.txt".
  std::string out;
  while (true) {
    auto slash = key.find('/');
    out += "/" + percent_encode(key.substr(0, slash));
    if (slash == std::string_view::npos) return out;
    key.remove_prefix(slash + 1);
  }
}

TEST(EmbeddedAssets, EveryEntryDecodesAndIsServedWithItsType) {
  ASSERT_TRUE(embedded_assets().contains("index.html"));
  for (const auto& entry : embedded_asset_entries()) {
    std::string target = encoded_target(entry.key);
    Answer a = handle_app_request("main", {"GET", target, {}, ""});
    // An entry that is listed but can't be read ends the lookup with 404 instead of the fallback
    // page, so it fails here.
    ASSERT_EQ(a.status, 200) << entry.key;
    // A key that was not found would still give 200 with the viewer page; comparing sizes exposes
    // such a fallback.
    EXPECT_EQ(a.body_size(), entry.size) << entry.key;
    if (std::string_view(entry.key).ends_with(".wasm")) {
      EXPECT_EQ(a.header("Content-Type"), "application/wasm");
      EXPECT_TRUE(text_of(a).starts_with(std::string("\0asm", 4))) << entry.key;
    }
  }
  Answer viewer = handle_app_request("main", {"GET", "/", {}, ""});
  EXPECT_EQ(viewer.header("Content-Type"), "text/html");
  EXPECT_EQ(text_of(viewer), *embedded_assets().read("index.html"));
}

TEST(EmbeddedAssets, KeepsTheIconApartFromTheServedFiles) {
  const std::string& icon = app_icon_png();
  // Makes sure that the reads up to byte 23 below stay inside the string.
  ASSERT_GT(icon.size(), 24u);
  EXPECT_TRUE(icon.starts_with("\x89PNG\r\n\x1a\n"));
  // IHDR width and height, big-endian, at bytes 16..23.
  auto u32 = [&](std::size_t at) {
    // Each char goes through an unsigned byte first: 128 is stored as 00 00 00 80, and a signed 80
    // would widen to FFFFFF80.
    return (std::uint32_t(std::uint8_t(icon[at])) << 24) | (std::uint32_t(std::uint8_t(icon[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(icon[at + 2])) << 8) | std::uint32_t(std::uint8_t(icon[at + 3]));
  };
  EXPECT_EQ(u32(16), 128u);
  EXPECT_EQ(u32(20), 128u);
  EXPECT_EQ(handle_app_request("main", {"GET", "/__icon.png", {}, ""}).body_size(), icon.size());
  // The icon route is matched before the assets, so an asset with this key could never be reached.
  for (const auto& entry : embedded_asset_entries()) EXPECT_NE(std::string_view(entry.key), "__icon.png");
}

}  // namespace
}  // namespace orvel
