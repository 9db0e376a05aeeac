// What the POSIX platform makes of a name given for output, and how it writes there.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/output_file.h"
#include "scratch.h"

namespace tarvo::platform {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// A file that can't be opened reads as empty, so a missing file fails a comparison instead of
// throwing.
std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(OutputFile, EachKindOfNameIsToldApart) {
    const ScratchDir dir;
    const fs::path d = dir.path();
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before it is examined.
    std::ofstream(d / "plain.png") << "old";
    std::ofstream(d / "locked.png") << "old";
    fs::permissions(d / "locked.png", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(d / "folder");
    // Nothing reads from this FIFO, so an examination that opened it for writing in the blocking
    // way would hang the test.
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
    fs::create_symlink("plain.png", d / "link.png");
    // A relative link target counts from the link's own folder. The folder exists and later.png
    // doesn't, so the name must come out as a new file at the target, not at the link.
    fs::create_symlink("folder/later.png", d / "dangling.png");
    fs::create_symlink("loop-b", d / "loop-a");
    fs::create_symlink("loop-a", d / "loop-b");
    struct Case {
        fs::path name;
        OutputKind kind;
        fs::path file;  // empty: not checked
    };
    // For NoFolder the reported file is the parent that can't be used, not the name itself. That
    // parent may be missing, or be a plain file as in plain.png/x.png.
    const Case cases[] = {
        {d / "new.png", OutputKind::New, d / "new.png"},
        {d / "plain.png", OutputKind::Regular, d / "plain.png"},
        {d / "locked.png", OutputKind::ReadOnly, {}},
        {d / "folder", OutputKind::Folder, {}},
        {d / "missing" / "x.png", OutputKind::NoFolder, d / "missing"},
        {d / "plain.png" / "x.png", OutputKind::NoFolder, d / "plain.png"},
        {d / "fifo", OutputKind::WriteThrough, d / "fifo"},
        {"/dev/null", OutputKind::WriteThrough, "/dev/null"},
        {d / "link.png", OutputKind::Regular, d / "plain.png"},
        {d / "dangling.png", OutputKind::New, d / "folder" / "later.png"},
        {d / "loop-a", OutputKind::LinkLoop, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.string());
        const OutputTarget target = examineOutput(c.name);
        EXPECT_EQ(target.kind, c.kind);
        if (!c.file.empty()) {
            // The expected path is resolved as well, because the scratch folder may itself be
            // reached through a link. The weak form accepts names that don't exist yet.
            EXPECT_EQ(target.file, fs::weakly_canonical(c.file));
        }
    }
    // One file by two names, one key.
    EXPECT_EQ(examineOutput(d / "folder" / ".." / "new.png").key, examineOutput(d / "new.png").key);
    EXPECT_EQ(examineOutput(d / "link.png").key, examineOutput(d / "plain.png").key);
    // Neither file exists, so the key can't rest on an existing file alone.
    EXPECT_NE(examineOutput(d / "a.png").key, examineOutput(d / "b.png").key);
}

TEST(OutputFile, ALinkStaysALinkAndAReplacedFileKeepsItsPermissions) {
    const ScratchDir dir;
    const fs::path d = dir.path();
    std::ofstream(d / "plain.png") << "old";
    fs::permissions(d / "plain.png", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("plain.png", d / "link.png");
    // The result converts to true on failure, so false means the write succeeded.
    EXPECT_FALSE(writeOutput(examineOutput(d / "link.png"), "new"));
    EXPECT_TRUE(fs::is_symlink(d / "link.png"));
    EXPECT_EQ(contentsOf(d / "plain.png"), "new");
    // A file newly made with the usual umask would be readable by others too; 0600 has to be
    // carried over from the old file.
    EXPECT_EQ(fs::status(d / "plain.png").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // Into the device, never replacing it; nothing else left in the folder.
    EXPECT_FALSE(writeOutput(examineOutput("/dev/null"), "bytes"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // The two entries are plain.png and its link; a temporary file left behind would make three.
    EXPECT_EQ(std::distance(fs::directory_iterator(d), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace tarvo::platform
