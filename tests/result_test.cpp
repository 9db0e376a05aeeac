/*
 * Checks that a Result keeps success and failure apart even when value and reason are both
 * strings, and that a success reports an empty error text.
 */
#include "result.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvo {
namespace {

Result<std::string> echo(bool ok) {
    if (!ok) return failure("原因");
    return std::string("值");
}

Result<void> done(bool ok) {
    if (!ok) return failure("");
    return {};
}

TEST(Result, AValueAndAReasonOfTheSameTypeAreNeverConfused) {
    const auto good = echo(true);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, "值");
    EXPECT_EQ(good.error(), "");
    const auto bad = echo(false);
    EXPECT_FALSE(bad);
    EXPECT_EQ(bad.error(), "原因");
    // The cast drops the returned value, since only the throw matters.
    EXPECT_THROW(static_cast<void>(bad.value()), std::bad_variant_access);

    // A failure is one even when its reason is empty.
    EXPECT_TRUE(done(true).ok());
    EXPECT_FALSE(done(false).ok());
}

}  // namespace
}  // namespace tarvo
