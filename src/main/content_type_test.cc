#include "main/content_type.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

using Pair = std::pair<std::string, std::string>;

class MimeForPath : public testing::TestWithParam<Pair> {};
TEST_P(MimeForPath, GivesTheTypeOfTheExtension) { EXPECT_EQ(mime_for_path(GetParam().first), GetParam().second); }
// The last rows pin down what counts as the extension: "archive.tar.gz" is looked up as "gz"
// alone, "/a.b/IM1" as "b/im1", and "js", having no dot, as a whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, MimeForPath,
    testing::Values(Pair{"/js/core.js", "text/javascript; charset=utf-8"}, Pair{"a.HTM", "text/html; charset=utf-8"},
                    Pair{"/x/index.html", "text/html; charset=utf-8"}, Pair{"s.css", "text/css; charset=utf-8"},
                    Pair{"p.png", "image/png"}, Pair{"p.JPG", "image/jpeg"}, Pair{"p.jpeg", "image/jpeg"},
                    Pair{"i.svg", "image/svg+xml"}, Pair{"r.txt", "text/plain; charset=utf-8"},
                    Pair{"c.zip", "application/zip"}, Pair{"/scans/IM1.DCM", "application/dicom"},
                    Pair{"x.dicom", "application/dicom"}, Pair{"f.ico", "image/x-icon"},
                    Pair{"d.json", "application/json"}, Pair{"c.wasm", "application/wasm"},
                    Pair{"/scans/IM0001", "application/octet-stream"}, Pair{"/a.b/IM1", "application/octet-stream"},
                    Pair{"archive.tar.gz", "application/octet-stream"}, Pair{"js", "text/javascript; charset=utf-8"}));

struct AssetCase {
  std::string path;
  std::string bytes;
  std::string type;
};
// GoogleTest finds this overload by argument type and names a failing case by its path instead of
// dumping the struct's bytes.
void PrintTo(const AssetCase& c, std::ostream* os) { *os << c.path; }
class AssetContentType : public testing::TestWithParam<AssetCase> {};
TEST_P(AssetContentType, PrefersTheSignatureThenTheExtension) {
  EXPECT_EQ(asset_content_type(GetParam().path, GetParam().bytes), GetParam().type);
}
// The explicit length keeps the zero bytes, at which the string would otherwise stop: 8 bytes of
// signature, 4 of chunk length and 4 of "IHDR" make 16.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
// The first byte is zero, so without the length this string would be empty.
const std::string kWasm("\0asm\1\0\0\0", 8);
// Several rows set name against content: "/icons/picture" is known by its bytes alone,
// "/codecs/broken.wasm" by its name despite its bytes. "/js/html.js" stays a script because
// "<html>" is not at its start, while "/page" is HTML once the mark, the line break and the two
// spaces are skipped. "/pic.jpg" matches neither a signature nor the asset table and gets its type
// from mime_for_path.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssetContentType,
    testing::Values(AssetCase{"/icons/icon-192.png", kPng, "image/png"},
                    AssetCase{"/icons/picture", kPng, "image/png"},
                    AssetCase{"/codecs/openjphjs.wasm", kWasm, "application/wasm"},
                    AssetCase{"/codecs/blob.bin", kWasm, "application/wasm"},
                    AssetCase{"/codecs/broken.wasm", "not wasm", "application/wasm"},
                    AssetCase{"/index.html", "<!DOCTYPE html><title>x</title>", "text/html"},
                    AssetCase{"/page", "\xEF\xBB\xBF\n  <html lang=en>", "text/html"},
                    AssetCase{"/js/core.js", "(function(){})()", "text/javascript"},
                    AssetCase{"/js/html.js", "// <html> in a comment", "text/javascript"},
                    AssetCase{"/assets/app.css", "body{}", "text/css"},
                    AssetCase{"/release.json", "{}", "application/json"},
                    AssetCase{"/LICENSES.txt", "MIT", "text/plain"},
                    AssetCase{"/favicon.ico", "\0\0\1\0", "image/vnd.microsoft.icon"},
                    AssetCase{"/pic.jpg", "\xFF\xD8\xFF", "image/jpeg"},
                    AssetCase{"/data/blob", "xyz", "application/octet-stream"}));

}  // namespace
}  // namespace orvel
