// Only regular files are opened, and nothing else makes the reader wait.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "file_read.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using tarvo::OpenRefusal;
using tarvo::openRegularFile;

// A folder named after the running test, so tests in this file do not share files. Create it only
// inside a test: current_test_info() is null when none is running.
struct ScratchFolder {
    fs::path path = fs::temp_directory_path() /
                    (std::string("tarvo-file-read-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ScratchFolder() { fs::create_directories(path); }
    ~ScratchFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

TEST(OpenRegularFile, ReadsAndSeeksARegularFile) {
    ScratchFolder dir;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for reading.
    std::ofstream(dir.path / "a.bin", std::ios::binary) << "0123456789";
    auto opened = openRegularFile(dir.path / "a.bin");
    ASSERT_EQ(opened.refusal, OpenRefusal::None);
    ASSERT_TRUE(opened.file);
    EXPECT_EQ(opened.file.size(), 10u);
    char buf[4] = {};
    // From offset 6 of 10 exactly four bytes remain, so the first read is full and the next
    // returns 0; seeking back to 0 must still work after that.
    EXPECT_TRUE(opened.file.seek(6));
    EXPECT_EQ(opened.file.read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(opened.file.read(buf, 4), 0u);
    EXPECT_TRUE(opened.file.seek(0));
    EXPECT_EQ(opened.file.read(buf, 1), 1u);
    EXPECT_EQ(buf[0], '0');
    EXPECT_FALSE(opened.file.seek(11));
}

TEST(OpenRegularFile, NamesWhyThereIsNoFile) {
    ScratchFolder dir;
    EXPECT_EQ(openRegularFile(dir.path / "missing").refusal, OpenRefusal::Missing);
    EXPECT_EQ(openRegularFile(dir.path).refusal, OpenRefusal::Directory);
#ifdef _WIN32
    EXPECT_EQ(openRegularFile("NUL").refusal, OpenRefusal::NotRegular);
#else
    EXPECT_EQ(openRegularFile("/dev/zero").refusal, OpenRefusal::NotRegular);
#endif
}

// Opened for reading with no writer, a pipe would wait forever; it must be refused at once.
TEST(OpenRegularFile, RefusesAPipeWithoutWaiting) {
#ifdef _WIN32
    const wchar_t* name = L"\\\\.\\pipe\\tarvo-file-read-test";
    HANDLE server = CreateNamedPipeW(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    // The server end must stay open until this returns, or the pipe name would no longer exist.
    const auto opened = openRegularFile(fs::path(name));
    CloseHandle(server);
    EXPECT_EQ(opened.refusal, OpenRefusal::NotRegular);
    EXPECT_FALSE(opened.file);
#else
    ScratchFolder dir;
    const fs::path fifo = dir.path / "fifo";
    // The owner may read and write, so a refusal cannot be put down to missing permission.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(openRegularFile(fifo).refusal, OpenRefusal::NotRegular);
#endif
}

}  // namespace
