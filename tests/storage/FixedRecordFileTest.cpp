#include "storage/FixedRecordFile.h"

#include "support/FaultyFileSystem.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

using namespace kalvora;
using namespace kalvora::test;

namespace {

constexpr std::size_t kLength = 4;

// Record n holds the last four digits of n.
std::string RecordOf(int number)
{
    std::string record = std::to_string(number % 10000);
    return std::string(kLength - record.size(), '0') + record;
}

std::string Numbered(int count)
{
    std::string bytes;
    for (int i = 1; i <= count; ++i)
        bytes += RecordOf(i);
    return bytes;
}

template <typename T> std::optional<RecordFailure> FailureOf(const RecordResult<T>& result)
{
    if (result)
        return std::nullopt;
    return result.error();
}

// Refuses to open for writing with `errnum`, as a read-only file or file system does.
class WriteRefused final : public FaultyFileSystem {
public:
    explicit WriteRefused(int errnum) : m_errno(errnum) {}
    Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override
    {
        if (mode != OpenMode::Read)
            return std::unexpected(ErrnoError(m_errno));
        return FaultyFileSystem::Open(path, mode);
    }

private:
    int m_errno;
};

class FixedRecordFileTest : public ::testing::Test {
protected:
    std::string Path() const { return home / "data.rec"; }
    FixedRecordFile File(FileSystem& files) const
    {
        return FixedRecordFile(files, Path(), kLength);
    }

    TempFolder home;
    FaultyFileSystem fs;
};

} // namespace

TEST_F(FixedRecordFileTest, APartialRecordAtTheEndIsNoRecord)
{
    WriteBytes(Path(), Numbered(3) + "00");
    const FixedRecordFile file = File(fs);
    EXPECT_EQ(file.Count().value(), 3);
    EXPECT_EQ(file.ReadLast().value().number, 3);
    EXPECT_EQ(file.ReadLast().value().bytes, "0003");
    EXPECT_EQ(file.Read(4).value(), "00") << "a read gives the bytes there are";
    EXPECT_EQ(file.Read(5).value(), "");
    const auto all = file.ReadAll([](std::string_view bytes) { return std::string(bytes); });
    EXPECT_EQ(all.value(), (std::vector<std::string>{"0001", "0002", "0003"}));
    EXPECT_EQ(file.FindFirst([](std::string_view bytes) { return bytes[0] == '0'; })->number, 1);
    EXPECT_EQ(file.FindFirst([](std::string_view) { return false; })->number, 0);

    EXPECT_EQ(file.Append("abcd").value(), 4);
    EXPECT_EQ(ReadBytes(Path()), Numbered(3) + "abcd") << "the append overwrote the part";
}

TEST_F(FixedRecordFileTest, WalksAndCountsCreateNothingReadsAndWritesDo)
{
    const FixedRecordFile file = File(fs);
    EXPECT_EQ(file.Count().value(), 0);
    EXPECT_EQ(file.FindFirst([](std::string_view) { return true; })->number, 0);
    EXPECT_TRUE(file.ReadAll([](std::string_view bytes) { return bytes.size(); })->empty());
    EXPECT_FALSE(file.OpenExisting().value().has_value());
    EXPECT_FALSE(Exists(Path()));

    EXPECT_EQ(file.ReadLast().value().number, 0);
    ASSERT_TRUE(Exists(Path()));
    EXPECT_EQ(ReadBytes(Path()), "");

    // No regular file at the path holds no records either; opening it for records fails.
    std::filesystem::remove(Path());
    std::filesystem::create_directory(Path());
    EXPECT_EQ(file.FindFirst([](std::string_view) { return true; })->number, 0);
    const auto read = file.Read(1);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().error.code, EISDIR);
}

TEST_F(FixedRecordFileTest, NumbersOutsideOneTo2Pow31AreRefusedBeforeTheFileIsOpened)
{
    const FixedRecordFile file = File(fs);
    const std::int64_t beyond = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    struct Case {
        const char* what;
        std::optional<RecordFailure> failure;
        RecordOperation operation;
        std::int64_t number;
    } cases[] = {
        {"read 0", FailureOf(file.Read(0)), RecordOperation::Read, 0},
        {"write -1", FailureOf(file.Write(-1, "abcd")), RecordOperation::Write, -1},
        {"write 2^31", FailureOf(file.Write(beyond, "abcd")), RecordOperation::Write, beyond},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.failure);
        EXPECT_EQ(c.failure->error.code, kCodeBadRecordNumber);
        EXPECT_EQ(c.failure->operation, c.operation);
        EXPECT_EQ(c.failure->recordNumber, c.number);
        EXPECT_EQ(c.failure->path, Path());
    }
    EXPECT_EQ(fs.Opens(), 0);
    EXPECT_FALSE(Exists(Path()));

    // A count stops at the last number; nothing can be appended after it.
    const std::uint64_t huge = std::uint64_t{1} << 40;
    EXPECT_EQ(WholeRecords(huge, kLength), std::numeric_limits<std::int32_t>::max());
    WriteBytes(Path(), "");
    auto handle = file.Open(RecordAccess::Write).value();
    EXPECT_EQ(handle.NumberAfter(huge).error().recordNumber, beyond);
    EXPECT_EQ(handle.NumberAfter(6).value(), 2);
}

// Random access reads a file it may not write; a write open never falls back.
TEST_F(FixedRecordFileTest, RandomAccessFallsBackToReadingOnlyWhenWritingIsNotAllowed)
{
    WriteBytes(Path(), Numbered(2));
    struct Case {
        int errnum;
        bool readable;
    } cases[] = {{EACCES, true}, {EROFS, true}, {EPERM, true}, {EIO, false}, {ENOSPC, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(ErrnoDescription(c.errnum));
        WriteRefused refused(c.errnum);
        const FixedRecordFile file = File(refused);
        const auto read = file.Read(2);
        EXPECT_EQ(read.has_value(), c.readable);
        if (read)
            EXPECT_EQ(*read, "0002");
        else
            EXPECT_EQ(read.error().error.code, c.errnum);
        const auto written = file.Write(1, "abcd");
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().error.code, c.errnum);
        EXPECT_EQ(written.error().recordNumber, 1);
    }
    // Where there is nothing to read either, the failure is the refusal, not "no such file".
    WriteRefused refused(EACCES);
    const auto missing = FixedRecordFile(refused, home / "missing.rec", kLength).Read(1);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().error.code, EACCES);
}

// A file of more than one chunk: every record once, in order, and a failed chunk named by its
// first record.
TEST_F(FixedRecordFileTest, ABulkWalkReadsInChunks)
{
    const int perChunk = static_cast<int>(kRecordChunkBytes / kLength);
    const int count = perChunk + 5;
    WriteBytes(Path(), Numbered(count));
    const FixedRecordFile file = File(fs);

    std::int32_t expected = 0;
    bool inOrder = true;
    const int before = fs.Operations();
    ASSERT_TRUE(file.ForEach([&](std::int32_t number, std::string_view bytes) {
        ++expected;
        inOrder = inOrder && number == expected && bytes == RecordOf(number);
        return true;
    }));
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(expected, count);
    EXPECT_EQ(fs.Operations() - before, 4) << "open, size, two reads";
    EXPECT_EQ(file.FindFirst([](std::string_view bytes) { return bytes == "0007"; })->number, 7);

    fs.FailAfter(3); // open, size and the first chunk succeed
    const auto failed = file.FindFirst([](std::string_view) { return false; });
    fs.Heal();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().recordNumber, perChunk + 1);
    EXPECT_EQ(failed.error().operation, RecordOperation::Read);
}
