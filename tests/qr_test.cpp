// The 0011 screen: its dialogue with a recording generator, then whole visits with the real one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fakes.h"
#include "platform/posix/native.h"
#include "qr.h"
#include "tarvo.h"
#include "qr_fixtures.h"
#include "picture/picture_io.h"
#include "picture/png_write.h"
#include "qrcode/verify/qr_check.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;

// The recorder used here stands in for the generator, so these tests check the questions, the
// arguments passed on and the pause, but draw no code.
class QrScreen : public FakePlatform {};

TEST_F(QrScreen, AsksTwiceCallsTheGeneratorOnceAndPauses) {
    type({"Hello 二维码 ", "pics/my face.png"});
    // Before :: only namespaces, types and templates are looked up, so qr::run() reaches the
    // screen although qr.calls below names the recorder object.
    qr::run();
    // The whole output is compared. Neither question ends with a line break, so the next line of
    // text follows it directly, and the typed answers are not part of out().
    EXPECT_EQ(out(),
              "提示：文字或者网页  https://www.example.com/tarvo\n"
              "请设定要转换成二维码的内容："
              "提示：qrimg/1.png 或者任意目录的png格式图片\n"
              "请输入要生成二维码的图片："
              "生成完毕 请在qrimg目录查看\n");
    // ASSERT stops the test here, because calls[0] on an empty list would be out of bounds.
    ASSERT_EQ(qr.calls.size(), 1u);
    const auto& s = qr.calls[0];
    EXPECT_EQ(s.words, "Hello 二维码 ");  // as typed, blank kept
    EXPECT_EQ(s.picture, "pics/my face.png");
    // At level H a version 1 code holds 7 bytes, while these words take 16 in UTF-8, so the number
    // passed can only be a starting size for a code that holds them.
    EXPECT_EQ(s.version, 1);
    EXPECT_EQ(s.level, qrcode::EcLevel::H);
    EXPECT_EQ(s.saveName, "qrimg/myqr.png");
    EXPECT_EQ(pauser.pauses, std::vector<double>{2});
}

TEST_F(QrScreen, GeneratorFailureIsShownInsteadOfSuccess) {
    // The failure is forced through the recorder, so only the screen's choice between its two
    // closing messages is under test.
    qr.succeed = false;
    type({"text", "missing.png"});
    qr::run();
    EXPECT_NE(out().find("生成失败：图片不存在\n"), std::string::npos);
    EXPECT_EQ(out().find("生成完毕"), std::string::npos);
    EXPECT_EQ(pauser.pauses, std::vector<double>{2});
}

TEST_F(QrScreen, MenuCode0011RunsTheScreen) {
    // The menu takes the first answer as its code; the two that follow are left for the screen's
    // own questions.
    type({"0011", "abc", "x.png"});
    tarvo::menu_pass();
    ASSERT_EQ(qr.calls.size(), 1u);
    EXPECT_EQ(qr.calls[0].words, "abc");
}

/// Whole visits with the real generator, in a scratch working directory.
class QrVisit : public FakePlatform {
protected:
    // useGenerator() is given a plain pointer to this member, so it has to stay alive for as long
    // as the screen may run, here the whole test.
    qrmaker::ColourQrGenerator real;
    ScratchDir scratch;
    // Optional, so that the folder is entered in SetUp and left in TearDown instead of at
    // construction and destruction.
    std::optional<WorkingDir> cwd;

    // The base goes first, so nothing it sets up can replace the real generator registered after
    // it.
    void SetUp() override {
        FakePlatform::SetUp();
        qr::useGenerator(&real);
        cwd.emplace(scratch.path());
    }
    void TearDown() override {
        // The scratch folder is removed later, when the members are destroyed. It must not be the
        // working directory by then, since Windows refuses to delete a current directory.
        cwd.reset();
        FakePlatform::TearDown();
    }

    // Output and pauses are cleared first, so checks after a second visit in the same test see
    // that visit alone.
    void visit(const std::string& words, const std::string& picture) {
        console.output.clear();
        pauser.pauses.clear();
        type({words, picture});
        qr::run();
    }
    /// The text the written image decodes to, or nullopt.
    static std::optional<std::string> writtenText() {
        // The path is relative, so this looks in whatever working directory is current at the time
        // of the call.
        const auto image = picture::readPicture("qrimg/myqr.png");
        if (!image) return std::nullopt;
        // decodesTo() confirms an expected text instead of returning the one it finds, so only
        // these two can be recognised. A test that uses writtenText() has to type one of them as
        // its words.
        for (const char* guess : {"first visit", "second visit"})
            if (qrcode::verify::decodesTo(*qrcode::verify::qrReaders(), *image, guess)) return std::string(guess);
        // An image that can be read but matches neither text stays distinct from a missing or
        // unreadable one, which gives nullopt.
        return std::string("(something else)");
    }
    static std::vector<std::string> filesIn(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        // directory_iterator gives entries in no fixed order, so they are sorted to make
        // comparisons stable.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(QrVisit, TwoVisitsLeaveOnlyTheSecondImageAndNoTemporaryFile) {
    fs::create_directories("pics");
    writeFixture("pics/a.png", Fixture::Busy);
    writeFixture("pics/b.png", Fixture::Dark);

    // Nothing has made the output folder yet, so the first visit has to create it.
    ASSERT_FALSE(fs::exists("qrimg"));
    visit("first visit", "pics/a.png");
    EXPECT_NE(out().find("生成完毕 请在qrimg目录查看"), std::string::npos) << out();
    EXPECT_EQ(writtenText(), "first visit");

    visit("second visit", "pics/b.png");
    EXPECT_NE(out().find("生成完毕 请在qrimg目录查看"), std::string::npos) << out();
    EXPECT_EQ(writtenText(), "second visit");
    // Comparing the complete listing catches a leftover temporary file under any name.
    EXPECT_EQ(filesIn("qrimg"), std::vector<std::string>{"myqr.png"});
}

TEST_F(QrVisit, RelativePicturePathIsTakenFromTheWorkingDirectory) {
    // The same relative path names a picture here and nothing in the folder the test started in.
    fs::create_directories("qrimg");
    // The source picture lies in the output folder itself, so writing myqr.png has to work beside
    // it.
    writeFixture("qrimg/1.png", Fixture::Palette);
    visit("first visit", "qrimg/1.png");
    EXPECT_NE(out().find("生成完毕"), std::string::npos) << out();
    EXPECT_EQ(writtenText(), "first visit");

    // An absolute path works from anywhere.
    const fs::path absolute = fs::absolute("qrimg/1.png");
    // This second folder holds no qrimg/1.png, so only the absolute path, worked out before the
    // move, can find the picture.
    const ScratchDir elsewhere;
    // Declared after elsewhere and so destroyed before it: the old working directory is restored
    // before the folder is deleted.
    const WorkingDir there(elsewhere.path());
    visit("second visit", absolute.string());
    // The image is read relative to the new directory, which shows that output follows the working
    // directory and not the picture.
    EXPECT_EQ(writtenText(), "second visit");
}

// Each failure: one clear line, the pause, no image, and the program carries on.
struct FailureCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores. One value also steers the setup in the test body.
    const char* name;
    std::string words;
    std::string picture;
    std::string expected;  // part of the message
};

class QrVisitFailure : public QrVisit, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(QrVisitFailure, AnsweredWithAMessageAndThePause) {
    const auto& c = GetParam();
    // Every case gets the same files, so apart from FolderNotWritable they differ only in what is
    // typed.
    fs::create_directories("pics");
    writeFixture("pics/ok.png", Fixture::Light);
    {
        // The first bytes are a JPEG signature, so the expected answer is a damaged JPG and not an
        // unsupported format. Each temporary stream closes at its semicolon, before the visit
        // reads the file.
        std::ofstream("pics/photo.jpg", std::ios::binary) << "\xFF\xD8\xFF\xE0 not a png";
        std::ofstream("pics/empty.png", std::ios::binary);
        std::ofstream("pics/notes.txt", std::ios::binary) << "shopping: rice, tea";
        // A PNG cut off half-way through its pixel data.
        std::ifstream whole("pics/ok.png", std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration; the empty
        // braces make the end iterator.
        std::string bytes((std::istreambuf_iterator<char>(whole)), {});
        // The first half keeps the PNG signature, so the file is still recognised as a PNG and
        // reported as damaged.
        std::ofstream("pics/cut.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    fs::create_directories("pics/folder.png");
    // The name is compared as a std::string because == on two char pointers compares addresses. A
    // plain file called qrimg blocks the folder even for a user whom permissions would not stop.
    if (c.name == std::string("FolderNotWritable")) std::ofstream("qrimg") << "a file where the folder should be";

    visit(c.words, c.picture);
    EXPECT_NE(out().find("生成失败：" + c.expected), std::string::npos) << out();
    EXPECT_EQ(out().find("生成完毕"), std::string::npos);
    EXPECT_EQ(pauser.pauses, std::vector<double>{2});
    // Where qrimg is a plain file, a path below it counts as not found, so exists() returns false
    // without throwing.
    EXPECT_FALSE(fs::exists("qrimg/myqr.png"));
}

// The length case is one byte over the limit: 1274 against 1273. In the path with escapes, the ESC
// byte is expected as the visible symbol U+241B and the invalid byte ff as the four characters
// \xff.
INSTANTIATE_TEST_SUITE_P(
    Failures, QrVisitFailure,
    ::testing::Values(
        FailureCase{"PictureMissing", "text", "pics/none.png", "找不到图片：pics/none.png"},
        FailureCase{"PictureIsAFolder", "text", "pics/folder.png", "无法读取图片"},
        FailureCase{"PictureBrokenJpeg", "text", "pics/photo.jpg", "JPG图片已损坏，无法读取：pics/photo.jpg"},
        FailureCase{"PictureNotAPicture", "text", "pics/notes.txt",
                    "不是支持的图片格式（支持PNG、JPG、GIF、BMP、WebP）：pics/notes.txt"},
        // Read without its quotes, still named as typed.
        FailureCase{"QuotedPictureNotAPicture", "text", "\"pics/notes.txt\"",
                    "不是支持的图片格式（支持PNG、JPG、GIF、BMP、WebP）：\"pics/notes.txt\""},
        FailureCase{"PictureEmptyFile", "text", "pics/empty.png", "图片是空文件：pics/empty.png"},
        // The typed path is shown as the shortcut lists show stored names: no escape reaches the console.
        FailureCase{"PicturePathWithEscapes", "text", "pics/\x1b[91mred\xff.png",
                    "找不到图片：pics/\u241b[91mred\\xff.png"},
        FailureCase{"PictureCutOff", "text", "pics/cut.png", "PNG图片已损坏，无法读取：pics/cut.png"},
        FailureCase{"NoPicturePath", "text", "", "没有输入图片路径"},
        FailureCase{"ContentTooLong", std::string(1274, 'x'), "pics/ok.png",
                    "内容太长：纠错等级H的二维码最多容纳1273字节，当前内容有1274字节"},
        // Marked as UTF-8, other bytes would show as other characters in every reader.
        FailureCase{"ContentNotUtf8", "caf\xE9 cr\xE8me", "pics/ok.png", "内容不是有效的UTF-8文本，无法生成二维码"},
        FailureCase{"FolderNotWritable", "text", "pics/ok.png", "无法创建输出文件夹：qrimg"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QrVisit, FailedVisitKeepsThePreviousImageWhole) {
    writeFixture("a.png", Fixture::Busy);
    visit("first visit", "a.png");
    ASSERT_EQ(writtenText(), "first visit");
    // The words are one of the two texts writtenText() knows, so an image wrongly replaced by this
    // visit would be named in the failure.
    visit("second visit", "nowhere.png");
    EXPECT_NE(out().find("生成失败"), std::string::npos);
    EXPECT_EQ(writtenText(), "first visit");
    EXPECT_EQ(filesIn("qrimg"), std::vector<std::string>{"myqr.png"});
}

}  // namespace
}  // namespace tarvo::testing
