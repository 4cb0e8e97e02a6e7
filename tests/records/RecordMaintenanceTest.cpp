#include "records/RecordMaintenance.h"
#include "support/Files.h"
#include "support/RecordBuilders.h"
#include "support/RecorderFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace kalvora {
namespace {

using test::ReadBytes;
using test::RecorderWorld;

DayRecord Day(std::int32_t d, std::int16_t hour10, std::int16_t tag = 1)
{
    DayRecord r;
    r.Date = {1996, 5, d, 9, 0, 0};
    r.Hour[10] = hour10;
    r.Time = hour10;
    r.Times = tag;
    return r;
}

struct MaintenanceWorld : RecorderWorld {
    MaintenanceWorld()
    {
        files.MakeFolder(home / "Personal");
        files.MakeFolder(home / "Personal/taro");
    }
    RecordTools Tools() { return RecordTools{files, ui, rec().log}; }
    void Put(const std::vector<DayRecord>& records)
    {
        test::WriteBytes(PersonalFile(), test::PackDayRecords(records));
    }
};

TEST(RecordMaintenanceTest, MergeRewritesTheFileOneRecordShorter)
{
    MaintenanceWorld w;
    w.Put({Day(8, 3000), Day(7, 10), Day(8, 3000)});
    ASSERT_TRUE(MergeRecords(w.Tools(), w.PersonalFile()));
    const auto records = test::ReadDayRecords(w.PersonalFile());
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[1].Hour[10], 6000);
    EXPECT_EQ(records[1].Time, 6000);
    EXPECT_EQ(records[1].Times, 2);
    EXPECT_EQ(w.ui.calls,
              (std::vector<std::string>{"PushPointer 11", "PopPointer", "PushPointer 11",
                                        "BeginStage 整合準備中", "SetProgress 1 1 3",
                                        "SetStageText 整合レコード読込中", "SetProgress 3 - -",
                                        "SetStageText 終了処理中", "EndStage", "PopPointer"}));
}

TEST(RecordMaintenanceTest, NoRecordLeftLeavesNoFile)
{
    MaintenanceWorld w;
    w.Put({Day(8, 0)});
    ASSERT_TRUE(DisposeRecords(w.Tools(), w.PersonalFile()));
    EXPECT_FALSE(test::Exists(w.PersonalFile()));
    w.Put({Day(8, 5)});
    ASSERT_TRUE(DeleteRecord(w.Tools(), w.PersonalFile(), 1));
    EXPECT_FALSE(test::Exists(w.PersonalFile()));
    // A missing file is an empty one.
    EXPECT_TRUE(SortRecords(w.Tools(), w.PersonalFile()));
    EXPECT_FALSE(test::Exists(w.PersonalFile()));
}

TEST(RecordMaintenanceTest, ALeftoverTemporaryFileIsNeverAppendedTo)
{
    MaintenanceWorld w;
    w.Put({Day(9, 5), Day(8, 5)});
    test::WriteBytes(w.PersonalFile() + ".tmp~", test::PackDayRecords({Day(1, 7), Day(2, 7)}));
    ASSERT_TRUE(SortRecords(w.Tools(), w.PersonalFile()));
    EXPECT_EQ(test::ReadDayRecords(w.PersonalFile()),
              (std::vector<DayRecord>{Day(8, 5), Day(9, 5)}));
}

// Every operation of every rewrite failing in turn: the file as it was, and no success.
TEST(RecordMaintenanceTest, AFailureAtAnyStepLeavesTheOriginalByteIdentical)
{
    using Operation = Maintained<void> (*)(const RecordTools&, const std::string&);
    const std::vector<std::pair<const char*, Operation>> operations = {
        {"merge", MergeRecords},
        {"sort", SortRecords},
        {"dispose", DisposeRecords},
        {"delete",
         [](const RecordTools& t, const std::string& p) { return DeleteRecord(t, p, 2); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        MaintenanceWorld w;
        w.Put({Day(8, 3000), Day(7, 0), Day(8, 3000)});
        const std::string before = ReadBytes(w.PersonalFile());
        int failing = 0;
        for (;; ++failing) {
            w.files.FailAfter(failing);
            auto done = operation(w.Tools(), w.PersonalFile());
            w.files.Heal();
            if (done)
                break;
            EXPECT_FALSE(done.error().empty());
            EXPECT_EQ(ReadBytes(w.PersonalFile()), before) << "failing step " << failing;
            ASSERT_LT(failing, 100);
        }
        EXPECT_GT(failing, 0);
        EXPECT_NE(ReadBytes(w.PersonalFile()), before);
    }
}

TEST(RecordMaintenanceTest, AnUnreadableFileIsNeverWrittenAsZeros)
{
    MaintenanceWorld w;
    w.Put({Day(8, 10), Day(9, 10)});
    const std::string before = ReadBytes(w.PersonalFile());
    w.files.FailPaths("Kalvo.KVD");
    auto checked = CheckRecordFile(w.Tools(), w.PersonalFile());
    auto recomputed = Recompute(w.Tools(), w.PersonalFile(), SystemRecord{}, false);
    w.files.Heal();
    ASSERT_FALSE(checked);
    ASSERT_FALSE(recomputed);
    EXPECT_TRUE(checked.error().starts_with("記録ファイルを読めません"));
    EXPECT_EQ(ReadBytes(w.PersonalFile()), before);
    EXPECT_FALSE(test::HasLine(w.ui.messages, CheckSummary(0)));
}

// Opening and sizing work, every read fails (a bad sector) and writes would succeed: nothing
// may be written from what was not read.
class UnreadableFiles : public test::FaultyFileSystem {
public:
    Result<std::unique_ptr<File>> Open(const std::string& p, OpenMode m) override
    {
        auto file = FaultyFileSystem::Open(p, m);
        if (!file)
            return file;
        return std::unique_ptr<File>(std::make_unique<Unreadable>(std::move(*file)));
    }

private:
    class Unreadable : public File {
    public:
        explicit Unreadable(std::unique_ptr<File> inner) : m_inner(std::move(inner)) {}
        Result<std::string> ReadAt(std::uint64_t, std::size_t) override
        {
            return std::unexpected(Error{EIO, "Input/output error"});
        }
        Status WriteAt(std::uint64_t o, std::string_view d) override
        {
            return m_inner->WriteAt(o, d);
        }
        Status Append(std::string_view d) override { return m_inner->Append(d); }
        Result<std::uint64_t> Size() override { return m_inner->Size(); }
        FileId Id() const override { return m_inner->Id(); }

    private:
        std::unique_ptr<File> m_inner;
    };
};

TEST(RecordMaintenanceTest, AReadThatFailsWritesNothing)
{
    MaintenanceWorld w;
    w.Put({Day(8, 3000), Day(7, 0), Day(8, 3000)});
    const std::string before = ReadBytes(w.PersonalFile());
    UnreadableFiles files;
    const RecordTools tools{files, w.ui, w.rec().log};
    const std::string path = w.PersonalFile();
    EXPECT_FALSE(MergeRecords(tools, path));
    EXPECT_FALSE(SortRecords(tools, path));
    EXPECT_FALSE(DisposeRecords(tools, path));
    EXPECT_FALSE(DeleteRecord(tools, path, 1));
    EXPECT_FALSE(CheckRecordFile(tools, path));
    EXPECT_FALSE(Recompute(tools, path, SystemRecord{}, false));
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_FALSE(test::HasLine(w.ui.messages, CheckSummary(0)));
}

// A rewriter in a child process, killed before the operation the test names: the parent
// then finds the old file or the new one, never neither and never a mix.
class KillingFiles : public test::FaultyFileSystem {
public:
    explicit KillingFiles(int killAt) : m_killAt(killAt) {}
    Result<std::unique_ptr<File>> Open(const std::string& p, OpenMode m) override
    {
        Tick();
        return FaultyFileSystem::Open(p, m);
    }
    Result<std::optional<std::uint64_t>> FileSize(const std::string& p) override
    {
        Tick();
        return FaultyFileSystem::FileSize(p);
    }
    Status ReplaceAll(const std::string& p, std::string_view d) override
    {
        Tick();
        return FaultyFileSystem::ReplaceAll(p, d);
    }
    Status Remove(const std::string& p) override
    {
        Tick();
        return FaultyFileSystem::Remove(p);
    }

private:
    void Tick()
    {
        if (m_seen++ == m_killAt)
            ::raise(SIGKILL);
    }
    int m_killAt;
    int m_seen = 0;
};

TEST(RecordMaintenanceTest, AKillDuringAMergeLeavesTheOldFileOrTheNew)
{
    MaintenanceWorld w;
    const std::vector<DayRecord> old = {Day(8, 3000), Day(7, 5), Day(8, 3000)};
    const std::string oldBytes = test::PackDayRecords(old);
    const std::string newBytes = test::PackDayRecords(MergeDays(old).records);
    bool finished = false;
    for (int killAt = 0; !finished && killAt < 50; ++killAt) {
        SCOPED_TRACE(killAt);
        test::WriteBytes(w.PersonalFile(), oldBytes);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KillingFiles files(killAt);
            test::RecordingUi ui;
            RecordTools tools{files, ui, w.rec().log};
            ::_exit(MergeRecords(tools, w.PersonalFile()) ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        finished = WIFEXITED(status);
        if (finished) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        const std::string now = ReadBytes(w.PersonalFile());
        EXPECT_TRUE(now == oldBytes || now == newBytes);
        if (!finished) {
            EXPECT_EQ(now, oldBytes);
        }
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(ReadBytes(w.PersonalFile()), newBytes);
}

TEST(RecordMaintenanceTest, CheckDropsLogsAndReportsEveryLine)
{
    MaintenanceWorld w;
    DayRecord bad = Day(9, 3605);
    w.Put({Day(8, 100), bad, Day(10, 0)});
    auto errors = CheckRecordFile(w.Tools(), w.PersonalFile());
    ASSERT_TRUE(errors);
    EXPECT_EQ(*errors, 2U);
    EXPECT_EQ(w.ui.messages, (std::vector<std::string>{
                                 "", "No.1 のレコードは異常ありません。",
                                 "No.2 の時間別記録に異常がありました。ログへ切り捨てます。",
                                 "No.3 の合計時間に異常が発見されました。", "ログへ切り捨てます。",
                                 "", "チェックは終了しました。合計 2 個のエラーがありました。"}));
    EXPECT_EQ(test::ReadDayRecords(w.PersonalFile()), (std::vector<DayRecord>{Day(8, 100)}));
    const std::string log = ReadBytes(w.home / "LogFile.log");
    EXPECT_NE(log.find(test::Cp932("ﾚｺｰﾄﾞﾁｪｯｸで切り捨てたレコードの記録です")), std::string::npos);
}

TEST(RecordMaintenanceTest, TrialsChangeNothing)
{
    MaintenanceWorld w;
    w.Put({Day(8, 100), Day(9, 0)});
    const std::string before = ReadBytes(w.PersonalFile());
    auto errors = CheckRecordFile(w.Tools(), w.PersonalFile(), true);
    ASSERT_TRUE(errors);
    EXPECT_EQ(*errors, 1U);
    SystemRecord system;
    system.Time = 7;
    auto trial = Recompute(w.Tools(), w.PersonalFile(), system, true);
    ASSERT_TRUE(trial);
    EXPECT_EQ(trial->system, system);
    EXPECT_EQ(ReadBytes(w.PersonalFile()), before);
    EXPECT_FALSE(test::Exists(w.home / "LogFile.log"));
}

TEST(RecordMaintenanceTest, RealRecomputeRewritesDayTotals)
{
    MaintenanceWorld w;
    DayRecord off = Day(8, 100);
    off.Time = 999;
    w.Put({off});
    SystemRecord system;
    system.StartingTimes = 4;
    system.EndingTimes = 4;
    auto done = Recompute(w.Tools(), w.PersonalFile(), system, false);
    ASSERT_TRUE(done);
    EXPECT_EQ(test::ReadDayRecords(w.PersonalFile())[0].Time, 100);
    EXPECT_EQ(done->system.Time, 100);
    EXPECT_EQ(done->system.StartingTimes, 1);
    EXPECT_EQ(done->system.EndingTimes, 1);
    EXPECT_EQ(done->report, "ｼｽﾃﾑ時間誤差　　(+-)>>0\nｼｽﾃﾑ起動回数誤差(+-)>>0\n"
                            "ﾚｺｰﾄﾞ全体誤差　 (+-)>>899\nﾚｺｰﾄﾞ部分誤差合計(+)>>899");
}

} // namespace
} // namespace kalvora
