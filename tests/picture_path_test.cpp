// Typed picture paths on every platform: one that no file can have is a missing picture.
#include <gtest/gtest.h>

#include <string>

#include "picture/picture_io.h"

namespace tarvo::testing {
namespace {

TEST(PicturePath, BytesThatAreNotUtf8AreAMissingPicture) {
    // Windows cannot even form such a name; elsewhere no such file exists here.
    const std::string typed = "照片\xff\xfe/IMG\xc3.jpg";
    picture::WholeImage sink;
    const auto read = picture::readPictureRows(typed, sink, 640);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.error(), "找不到图片：" + typed);
}

}  // namespace
}  // namespace tarvo::testing
