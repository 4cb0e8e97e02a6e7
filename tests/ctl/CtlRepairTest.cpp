#include "platform/SingleInstance.h"
#include "storage/DayRecord.h"
#include "support/Files.h"
#include "support/RecordBuilders.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <pwd.h>
#include <unistd.h>

using namespace kalvora;
using namespace kalvora::test;

namespace {

std::string LoggedOnUser()
{
    return ::getpwuid(::geteuid())->pw_name;
}

struct RepairHome {
    RepairHome()
    {
        std::filesystem::create_directories(home / ("Personal/" + LoggedOnUser()));
        WriteBytes(file, PackDayRecords({May1996Day(9, 100, 100), May1996Day(8, 50, 0),
                                         May1996Day(9, 10, 10)}));
    }
    TempFolder home;
    std::string file = home / ("Personal/" + LoggedOnUser() + "/Kalvo.KVD");
};

TEST(CtlRepair, CheckPrintsTheWindowsLinesAndDropsTheBadRecords)
{
    RepairHome h;
    const auto r = RunCtl(h.home.Path(), {"check"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\nNo.1 のレコードは異常ありません。\n"
                     "No.2 の合計時間に異常が発見されました。\nログへ切り捨てます。\n"
                     "No.3 のレコードは異常ありません。\n\n"
                     "チェックは終了しました。合計 1 個のエラーがありました。\n");
    EXPECT_EQ(ReadDayRecords(h.file).size(), 2U);
}

TEST(CtlRepair, ReorgCommandsRewriteTheNamedFile)
{
    RepairHome h;
    const std::string other = h.home / "copy.KVD";
    WriteBytes(other, ReadBytes(h.file));
    auto r = RunCtl(h.home.Path(), {"reorg", "--merge", "--file", other});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadDayRecords(other).size(), 2U);
    EXPECT_EQ(ReadDayRecords(other)[1].Hour[10], 110);
    r = RunCtl(h.home.Path(), {"reorg", "--delete", "1996-05-08"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "No.2 のレコードを削除しました。\n");
    EXPECT_EQ(ReadDayRecords(h.file).size(), 2U);
    ExpectCtlFailure(RunCtl(h.home.Path(), {"reorg", "--delete", "1996-05-08"}), "1996-05-08");
    ExpectCtlFailure(RunCtl(h.home.Path(), {"reorg", "--delete", "1996/05/08"}), "YYYY-MM-DD");
    ExpectCtlFailure(RunCtl(h.home.Path(), {"reorg"}), "reorg");
}

TEST(CtlRepair, ChangesAreRefusedWhileARecorderHoldsTheFolder)
{
    RepairHome h;
    const std::string before = ReadBytes(h.file);
    auto held = SingleInstance::Claim(h.home.Path());
    ASSERT_TRUE(held && held->Role() == InstanceRole::First);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"check"}, {"reorg", "--sort"}, {"recompute"}}) {
        SCOPED_TRACE(args[0]);
        ExpectCtlFailure(RunCtl(h.home.Path(), args), "kalvo");
    }
    EXPECT_EQ(ReadBytes(h.file), before);
    const auto trial = RunCtl(h.home.Path(), {"check", "--trial"});
    EXPECT_EQ(trial.status, 0) << trial.err;
    EXPECT_NE(trial.out.find("合計 1 個"), std::string::npos);
    EXPECT_EQ(ReadBytes(h.file), before);
}

TEST(CtlRepair, RecomputeTrialThenRealRun)
{
    RepairHome h;
    const std::string section = "Personal\\" + LoggedOnUser() + "\\System";
    ASSERT_EQ(RunCtl(h.home.Path(), {"reg", "set", section, "Time", "1000"}).status, 0);
    ASSERT_EQ(RunCtl(h.home.Path(), {"reg", "set", section, "StartingTimes", "5"}).status, 0);
    ASSERT_EQ(RunCtl(h.home.Path(), {"reg", "set", section, "EndingTimes", "5"}).status, 0);
    auto r = RunCtl(h.home.Path(), {"recompute", "--trial"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ｼｽﾃﾑ時間誤差　　(+-)>>840\nｼｽﾃﾑ起動回数誤差(+-)>>2\n"
                     "ﾚｺｰﾄﾞ全体誤差　 (+-)>>-50\nﾚｺｰﾄﾞ部分誤差合計(+)>>50\n");
    r = RunCtl(h.home.Path(), {"recompute"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(RegGet(h.home.Path(), section, "Time"), "160");
    EXPECT_EQ(RegGet(h.home.Path(), section, "StartingTimes"), "3");
    EXPECT_EQ(RegGet(h.home.Path(), section, "EndingTimes"), "3");
    EXPECT_EQ(ReadDayRecords(h.file)[1].Time, 50);
}

} // namespace
