// Picture paths and program paths as people hand them over, on every platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "paths/handed_path.h"
#include "scratch.h"

namespace tarvo::paths {
namespace {

// One typed answer and the disk it meets: onDisk holds the only paths that exist for that case,
// and why labels a failure.
struct PictureCase {
    const char* why;
    std::string typed;
    std::set<std::string> onDisk;
    std::string expected;
};

// Many cases put a tempting wrong path in onDisk, so a reading that goes too far finds it and
// fails. With mismatched quotes a.png exists, yet the typed text must come back; for the encoded
// NUL, /tmp/a exists to catch a path cut at the NUL.
TEST(HandedPath, PictureAnswersAsPeopleTypeThem) {
    const HandedPathRules posix{"/home/李雷", false};
    const PictureCase cases[] = {
        {"as typed", "pics/a.png", {"pics/a.png"}, "pics/a.png"},
        {"dragged into a terminal", "'/home/李雷/图片/咖啡.png' ", {"/home/李雷/图片/咖啡.png"},
         "/home/李雷/图片/咖啡.png"},
        {"copied as path", R"("C:\Users\李雷\Pictures\a b.png")", {R"(C:\Users\李雷\Pictures\a b.png)"},
         R"(C:\Users\李雷\Pictures\a b.png)"},
        {"blanks around the quotes", "  \"a b.png\"\t", {"a b.png"}, "a b.png"},
        {"a URI with %20 and Chinese", "file:///home/%E6%9D%8E%E9%9B%B7/my%20pic.png",
         {"/home/李雷/my pic.png"}, "/home/李雷/my pic.png"},
        {"a URI naming localhost", "FILE://localhost/tmp/a.png", {"/tmp/a.png"}, "/tmp/a.png"},
        {"a URI dragged in quotes", "'file:///tmp/a%23b.png'", {"/tmp/a#b.png"}, "/tmp/a#b.png"},
        {"the home folder", "~/Pictures/a.jpg", {"/home/李雷/Pictures/a.jpg"}, "/home/李雷/Pictures/a.jpg"},
        {"the home folder in quotes", "'~/a b.jpg'", {"/home/李雷/a b.jpg"}, "/home/李雷/a b.jpg"},
        // A name that really starts with a quote works as typed, before any unquoting.
        {"a real quote in the name", "'a.png'", {"'a.png'", "a.png"}, "'a.png'"},
        {"a real leading quote only", "\"x.png", {"\"x.png", "x.png"}, "\"x.png"},
        // Nothing found: the answer stays as typed, for the failure to name it.
        {"missing everywhere", "'none.png'", {}, "'none.png'"},
        {"mismatched quotes", "'a.png\"", {"a.png"}, "'a.png\""},
        {"two quoted texts", "\"a\" \"b\"", {"a\" \"b"}, "\"a\" \"b\""},
        {"an empty pair", "\"\"", {""}, "\"\""},
        {"a broken escape", "file:///tmp/a%2.png", {"/tmp/a%2.png"}, "file:///tmp/a%2.png"},
        {"an escape cut short at the end", "file:///tmp/a%", {"/tmp/a%", "/tmp/a"}, "file:///tmp/a%"},
        {"a URI with no path", "file://", {"", "/"}, "file://"},
        {"an encoded NUL", "file:///tmp/a%00.png", {"/tmp/a"}, "file:///tmp/a%00.png"},
        {"another machine's file", "file://server/share/a.png", {"/share/a.png", "//server/share/a.png"},
         "file://server/share/a.png"},
        {"~user is not the home folder", "~other/a.png", {"/home/李雷other/a.png"}, "~other/a.png"},
    };
    for (const auto& c : cases) {
        // Answers from the case's own set by exact match, so no real file can sway the result.
        const auto names = [&](const std::string& p) { return c.onDisk.count(p) > 0; };
        EXPECT_EQ(handedPicturePath(c.typed, posix, names), c.expected) << c.why;
    }
}

TEST(HandedPath, WindowsReadsDrivesAndSharesAndKeepsTilde) {
    // With an empty home folder the tilde must stay. Putting nothing in its place would give
    // /a.png, which that case has on disk to catch it.
    const HandedPathRules windows{"", true};
    const PictureCase cases[] = {
        {"a drive", "file:///C:/Users/%E6%9D%8E/a%20b.png", {"C:/Users/李/a b.png"}, "C:/Users/李/a b.png"},
        {"an old drive form", "file:///d|/a.png", {"d:/a.png"}, "d:/a.png"},
        {"a share", "file://server/share/a.png", {"//server/share/a.png"}, "//server/share/a.png"},
        {"no home folder", "~/a.png", {"/a.png"}, "~/a.png"},
    };
    for (const auto& c : cases) {
        const auto names = [&](const std::string& p) { return c.onDisk.count(p) > 0; };
        EXPECT_EQ(handedPicturePath(c.typed, windows, names), c.expected) << c.why;
    }
}

// Unlike a picture path, a stored program loses its quotes even when the bare name is not on disk
// either: "mousepad" becomes mousepad. Quotes inside the text, as in "a" "b", keep it whole.
TEST(HandedPath, StoredProgramsLoseDoubleQuotesOnlyWhenTheyNameNothing) {
    const std::set<std::string> onDisk = {R"("odd".exe)", R"(C:\Program Files\app.exe)"};
    const auto names = [&](const std::string& p) { return onDisk.count(p) > 0; };
    EXPECT_EQ(withoutNeedlessQuotes(R"("C:\Program Files\app.exe")", names), R"(C:\Program Files\app.exe)");
    EXPECT_EQ(withoutNeedlessQuotes(R"("mousepad")", names), "mousepad");
    EXPECT_EQ(withoutNeedlessQuotes(R"("odd".exe)", names), R"("odd".exe)");
    EXPECT_EQ(withoutNeedlessQuotes("'mousepad'", names), "'mousepad'");  // double quotes only
    EXPECT_EQ(withoutNeedlessQuotes(R"("a" "b")", names), R"("a" "b")");
    EXPECT_EQ(withoutNeedlessQuotes("gimp", names), "gimp");
}

TEST(HandedPath, RealFilesWhoseNamesHoldQuotesOrChinese) {
    // Must come before the first file is written, since the names below are relative to the
    // working directory.
    testing::ScratchWorkingDir dir;
    // The u8 literal keeps the name UTF-8 whatever narrow encoding the platform uses. The unnamed
    // stream closes at the end of the statement, so the file is there for the checks.
    std::ofstream(std::filesystem::path(u8"咖啡 杯.png")) << "x";
    EXPECT_TRUE(existsOnDisk("咖啡 杯.png"));
    EXPECT_TRUE(existsOnDisk("."));
    EXPECT_FALSE(existsOnDisk(""));
    EXPECT_FALSE(existsOnDisk("none.png"));
    // The explicit length 3 keeps the NUL and the b; from the bare literal the string would end at
    // a.
    EXPECT_FALSE(existsOnDisk(std::string("a\0b", 3)));
    const auto rules = localHandedPathRules();
    EXPECT_EQ(handedPicturePath("\"咖啡 杯.png\"", rules, &existsOnDisk), "咖啡 杯.png");
#ifndef _WIN32  // Windows names cannot hold quotes
    // Both files are needed: with q.png there too, only trying the typed name before unquoting
    // gives the expected answer.
    std::ofstream("'q.png'") << "x";
    std::ofstream("q.png") << "x";
    EXPECT_EQ(handedPicturePath("'q.png'", rules, &existsOnDisk), "'q.png'");
#endif
}

}  // namespace
}  // namespace tarvo::paths
