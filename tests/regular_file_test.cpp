// Only regular files are opened, and nothing else makes the reader wait.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "files/regular_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using tarvo::files::FileRefusal;
using tarvo::files::openRegularFile;
using tarvo::files::readRegularFile;

// The folder is named after the running test, so tests do not share files. It can only be built
// inside a test, because current_test_info() is null elsewhere.
struct ScratchFolder {
    fs::path path = fs::temp_directory_path() /
                    (std::string("tarvo-file-read-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ScratchFolder() { fs::create_directories(path); }
    ~ScratchFolder() {
        std::error_code ec;
        // The error_code form does not throw on a failed removal, which in a destructor would end
        // the program.
        fs::remove_all(path, ec);
    }
};

TEST(OpenRegularFile, ReadsAndSeeksARegularFile) {
    ScratchFolder dir;
    // The temporary stream is closed at the semicolon, so all ten bytes are written before the
    // file is opened.
    std::ofstream(dir.path / "a.bin", std::ios::binary) << "0123456789";
    auto opened = openRegularFile(dir.path / "a.bin");
    ASSERT_EQ(opened.refusal, std::nullopt);
    ASSERT_TRUE(opened.file);
    EXPECT_EQ(opened.file.size(), 10u);
    char buf[4] = {};
    // From offset 6 of 10 exactly four bytes remain: the first read takes them all, the next
    // returns 0 for the end, and seeking back to 0 makes the file readable again.
    EXPECT_TRUE(opened.file.seek(6));
    EXPECT_EQ(opened.file.read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(opened.file.read(buf, 4), 0u);
    EXPECT_TRUE(opened.file.seek(0));
    EXPECT_EQ(opened.file.read(buf, 1), 1u);
    EXPECT_EQ(buf[0], '0');
    // Offset 11 lies beyond the size of 10 and is refused with a message.
    EXPECT_EQ(opened.file.seek(11).error(), "读取位置超出文件末尾");
}

TEST(OpenRegularFile, NamesWhyThereIsNoFile) {
    ScratchFolder dir;
    EXPECT_EQ(openRegularFile(dir.path / "missing").refusal, FileRefusal::Missing);
    EXPECT_EQ(openRegularFile(dir.path).refusal, FileRefusal::Directory);
#ifdef _WIN32
    EXPECT_EQ(openRegularFile("NUL").refusal, FileRefusal::NotRegular);
#else
    // A device without an end: reading it whole would never finish.
    EXPECT_EQ(openRegularFile("/dev/zero").refusal, FileRefusal::NotRegular);
    // Each link names the other, so following them never arrives at a file. The targets are
    // relative to the folder that holds the links.
    std::filesystem::create_symlink("loop2", dir.path / "loop1");
    std::filesystem::create_symlink("loop1", dir.path / "loop2");
    EXPECT_EQ(openRegularFile(dir.path / "loop1").refusal, FileRefusal::LinkLoop);
    // A missing parent folder gives the same answer as a missing file.
    EXPECT_EQ(openRegularFile(dir.path / "missing" / "below").refusal, FileRefusal::Missing);
#endif
}

TEST(ReadRegularFile, GivesTheWholeFileOrTheReasonAMessageShows) {
    ScratchFolder dir;
    std::ofstream(dir.path / "k.ics", std::ios::binary) << std::string(1024, 'k');
    struct Case {
        fs::path path;
        std::size_t maxBytes;
        std::string reason;  // empty: read whole
    };
    // The limit is inclusive: 1024 bytes pass at 1024 and are refused at 1023. A folder is
    // described here as not a regular file, without a wording of its own.
    const Case cases[] = {
        {dir.path / "k.ics", 1024, ""},
        {dir.path / "k.ics", 1023, "文件大于1023 字节"},
        {dir.path / "k.ics", 512, "文件大于512 字节"},
        {dir.path / "missing.ics", 1024, "无法打开"},
        {dir.path, 1024, "不是普通文件"},
    };
    for (const auto& c : cases) {
        const auto read = readRegularFile(c.path, c.maxBytes);
        // A successful read has an empty error(), so one comparison serves both outcomes.
        EXPECT_EQ(read.error(), c.reason) << c.path << " " << c.maxBytes;
        if (read) {
            EXPECT_EQ(*read, std::string(1024, 'k'));
        }
    }
    // One byte over 1 MiB. The message states the limit, not the file's size, and writes 1048576
    // as 1 MiB and 2048 as 2 KiB, while 1023 and 512 above stay in bytes.
    std::ofstream(dir.path / "big.ics", std::ios::binary) << std::string(1024 * 1024 + 1, 'b');
    EXPECT_EQ(readRegularFile(dir.path / "big.ics", 1024 * 1024).error(), "文件大于1 MiB");
    EXPECT_EQ(readRegularFile(dir.path / "big.ics", 2048).error(), "文件大于2 KiB");
}

// Opened for reading with no writer, a pipe would wait forever; it must be refused at once.
TEST(OpenRegularFile, RefusesAPipeWithoutWaiting) {
#ifdef _WIN32
    const wchar_t* name = L"\\\\.\\pipe\\tarvo-file-read-test";
    // Outbound means the server writes and the opener reads, so the open below asks for a
    // direction the pipe offers.
    HANDLE server = CreateNamedPipeW(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const auto opened = openRegularFile(fs::path(name));
    // Closed only after the attempt, because the pipe's name exists only while a handle to it is
    // open.
    CloseHandle(server);
    EXPECT_EQ(opened.refusal, FileRefusal::NotRegular);
    EXPECT_FALSE(opened.file);
#else
    ScratchFolder dir;
    const fs::path fifo = dir.path / "fifo";
    // The pipe is made without a writer, so an opener that blocked would hang the test instead of
    // failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(openRegularFile(fifo).refusal, FileRefusal::NotRegular);
#endif
}

}  // namespace
