#include "platform/FreeSpace.h"
#include "support/RunCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

using namespace kalvora;
using kalvora::test::RunCommand;

namespace {

std::uint64_t DfAvailable(const std::string& path)
{
    const auto result = RunCommand("/bin/df", {"-B1", "--output=avail", path});
    EXPECT_EQ(result.status, 0) << result.err;
    const auto lineEnd = result.out.find('\n');
    return std::stoull(result.out.substr(lineEnd + 1));
}

} // namespace

TEST(FreeSpace, RootMatchesDf)
{
    // Other programs write meanwhile; what we read must lie between two readings of df.
    constexpr std::uint64_t kSlack = 256ULL << 20;
    const std::uint64_t before = DfAvailable("/");
    const auto ours = RootFreeSpace().FreeBytes();
    const std::uint64_t after = DfAvailable("/");
    ASSERT_TRUE(ours.has_value()) << ours.error().description;
    EXPECT_GE(*ours + kSlack, std::min(before, after));
    EXPECT_LE(*ours, std::max(before, after) + kSlack);
}

TEST(FreeSpace, MissingPathIsAnError)
{
    const auto result = FreeBytesAt("/nonexistent-kalvora-folder/x");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, ENOENT);
    EXPECT_FALSE(result.error().description.empty());
}
