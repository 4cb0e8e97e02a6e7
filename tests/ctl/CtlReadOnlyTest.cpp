#include "storage/DayRecord.h"
#include "support/Files.h"
#include "support/ReadOnlyFolder.h"
#include "support/RecordBuilders.h"
#include "support/RunCommand.h"
#include "support/StoreFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <pwd.h>
#include <unistd.h>

using namespace kalvora;
using namespace kalvora::test;

namespace {

DayRecord Day(std::int32_t d, std::int32_t seconds)
{
    DayRecord r;
    r.Date = {1996, 5, d, 9, 0, 0};
    r.Hour[10] = static_cast<std::int16_t>(seconds);
    r.Time = seconds;
    r.Times = 1;
    return r;
}

// A program folder of `user` with a record file and a store holding their totals.
void FillHome(const TempFolder& home, const std::string& user)
{
    std::filesystem::create_directories(home / ("Personal/" + user));
    WriteBytes(home / ("Personal/" + user + "/Kalvo.KVD"),
               PackDayRecords({Day(8, 50), Day(9, 100)}));
    auto store = OpenStore(home / "Registry.db");
    SaveSetting(*store, "Personal\\" + user + "\\System", "Time", "1000");
    SaveSetting(*store, "Personal\\" + user + "\\Diaries", "1996/05/09", "一行目\r\n二行目");
}

std::string SystemSection(const std::string& user)
{
    return "Personal\\" + user + "\\System";
}

} // namespace

// The help's own example: a copy of the folder on a backup medium. Every reading command
// works there, and backup fails only because it cannot write BackUp/.
TEST(CtlReadOnly, ReadingCommandsWorkOnAReadOnlyFolderAndChangeNothing)
{
    if (Unprivileged({"/bin/true"}).empty())
        GTEST_SKIP() << "no way to give up root (setpriv)";
    const std::string user = UnprivilegedName();
    const struct Case {
        std::vector<std::string> args;
        int status;
        std::string part; // of the output, or of the error when the status is not 0
    } cases[] = {
        {{"reg", "list", SystemSection(user)}, 0, "Time=1000\n"},
        {{"reg", "list", "Personal\\" + user + "\\Diaries", "--format", "tsv"},
         0,
         "1996/05/09\t一行目\\r\\n二行目\n"},
        {{"reg", "get", SystemSection(user), "Time"}, 0, "1000\n"},
        {{"recompute", "--trial"}, 0, "ｼｽﾃﾑ時間誤差　　(+-)>>850\n"},
        {{"report", "day", "--date", "1996-05-09"}, 0, "累計 100 秒"},
        {{"backup"}, 1, "に書き込めないため、BackUp/ を作れません"},
    };
    // Closed, or copied while a recorder had it open (with and without the -shm index).
    for (const char* state : {"closed", "open", "open without -shm"}) {
        SCOPED_TRACE(state);
        TempFolder source;
        TempFolder copy;
        auto copyAll = [&] {
            std::filesystem::copy(source.Path(), copy.Path(),
                                  std::filesystem::copy_options::recursive);
            if (std::string(state) == "open without -shm")
                std::filesystem::remove(copy / "Registry.db-shm");
        };
        FillHome(source, user);
        if (std::string(state) == "closed") {
            copyAll();
        } else {
            auto writer = OpenStore(source / "Registry.db");
            SaveSetting(*writer, "PublicSystem", "Time", "1");
            copyAll();
        }
        MakeReadOnly(copy.Path());
        const auto before = FolderSnapshot(copy.Path());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.args.front() + " " + c.args.back());
            std::vector<std::string> command{KALVORACTL_PATH, "--home", copy.Path()};
            command.insert(command.end(), c.args.begin(), c.args.end());
            const std::vector<std::string> run = Unprivileged(command);
            const CommandResult r =
                RunCommand(run[0], std::vector<std::string>(run.begin() + 1, run.end()));
            EXPECT_EQ(r.status, c.status) << r.err;
            EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.part), std::string::npos)
                << r.out << r.err;
            EXPECT_EQ(r.err.find("readonly database"), std::string::npos) << r.err;
        }
        EXPECT_EQ(FolderSnapshot(copy.Path()), before);
        MakeWritable(copy.Path());
    }
}

// An empty Registry.db, or another program's database in its place: reading it would show
// defaults and changing it would start afresh over lost totals. Every command refuses and
// leaves the file as it was.
TEST(CtlReadOnly, AnEmptyOrForeignStoreIsRefusedByEveryCommandThatUsesIt)
{
    const std::string user = ::getpwuid(::geteuid())->pw_name;
    const struct Store {
        const char* name;
        std::function<void(const std::string&)> make;
    } stores[] = {
        {"empty", [](const std::string& p) { WriteBytes(p, ""); }},
        {"foreign",
         [](const std::string& p) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
             sqlite3_exec(db, "CREATE TABLE notes(x); INSERT INTO notes VALUES('mine');", nullptr,
                          nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"reg", "list", SystemSection(user)},
        {"reg", "get", SystemSection(user), "Time"},
        {"reg", "set", SystemSection(user), "Time", "5"},
        {"reg", "delete", SystemSection(user)},
        {"recompute", "--trial"},
        {"recompute"},
        {"check"},
        {"reorg", "--sort"},
        {"backup"},
        {"restore", "--yes"},
    };
    for (const Store& store : stores) {
        SCOPED_TRACE(store.name);
        TempFolder home;
        std::filesystem::create_directories(home / ("Personal/" + user));
        const std::string records = PackDayRecords({Day(9, 100), Day(8, 50)});
        WriteBytes(home / ("Personal/" + user + "/Kalvo.KVD"), records);
        store.make(home / "Registry.db");
        const std::string before = ReadBytes(home / "Registry.db");
        for (const auto& args : commands) {
            SCOPED_TRACE(args.front() + " " + args.back());
            ExpectCtlFailure(RunCtl(home.Path(), args),
                             "設定の保存場所が空か、Kalvora のものではありません");
            EXPECT_EQ(ReadBytes(home / "Registry.db"), before);
            EXPECT_FALSE(Exists(home / "Registry.db-wal"));
            EXPECT_EQ(ReadBytes(home / ("Personal/" + user + "/Kalvo.KVD")), records);
        }
    }
}
