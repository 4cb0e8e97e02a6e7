#include "recorder/Migration.h"
#include "base/PasswordDigest.h"
#include "recorder/ConvertOldFiles.h"
#include "recorder/PrepareStart.h"
#include "recorder/Startup.h"
#include "storage/DayRecordCodec.h"
#include "storage/IniRecords.h"
#include "storage/UserRecordCodec.h"
#include "support/RecordBuilders.h"
#include "support/RecorderFixture.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

using namespace kalvora;
using namespace kalvora::test;

namespace {

const std::string kOverwritten =
    "古いバージョンが削除されて、本バージョンが上書きされています。この方法は計測時間が狂うため、"
    "次回からはテンポラリフォルダを利用しての方法にしてください。詳しくはヘルプに書いてあります。";
const std::string kLinkFailed =
    "DDE通信が開始できません。\r\n旧版が起動されていません。またはタイムアウトします。続行してよ"
    "ろしいですか？　致命的なエラーは発生しないものと思われます。";
const std::string kDone200 = "今まで Version 2.00 のご使用ありがとうございました。m(_ _)m";

// Two users of version 2.00, every field set so that a swapped or dropped field shows.
std::vector<UserRecord> OldUsers()
{
    UserRecord taro = User("taro");
    taro.CheckSystem = true;
    taro.CheckDiary = true;
    taro.CheckTimer = true;
    UserRecord hanako = User("花子", 2, "家族");
    hanako.UsePassWord = true;
    hanako.PassWord = 12345678;
    hanako.CheckGraph = true;
    hanako.CheckSetup = true;
    hanako.CheckSysEdit = true;
    return {taro, hanako};
}

std::string OldUsersFile()
{
    std::string bytes;
    for (const UserRecord& u : OldUsers())
        bytes += OldUserBytes(u);
    return bytes;
}

// A program folder left by version 2.00: its Users.sys, PublicSystem 200 and taro's totals.
void MakeVersion200(RecorderWorld& world, const std::string& path)
{
    WriteBytes(world.home / "Users.sys", OldUsersFile());
    SaveSetting(*world.store, "PublicSystem", "Version", "200");
    SaveSetting(*world.store, "PublicSystem", "Path", path);
    SaveSetting(*world.store, "PublicSystem", "StartingTimes", "40");
    SaveSetting(*world.store, "Personal\\taro\\System", "Time", "98765");
    SaveSetting(*world.store, "Personal\\taro\\System", "StartingTimes", "30");
    SaveSetting(*world.store, "Personal\\taro\\System", "MSG", "True");
}

void ExpectConvertedUsers(const std::string& path)
{
    const std::string bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 2 * kUserRecordLength);
    const auto want = OldUsers();
    for (std::size_t i = 0; i < want.size(); ++i) {
        auto got =
            DecodeUser(std::string_view(bytes).substr(i * kUserRecordLength, kUserRecordLength));
        ASSERT_TRUE(got) << got.error().description;
        EXPECT_TRUE(PasswordMatches(got->PassWord, want[i].PassWord, PasswordKind::User));
        UserRecord expected = want[i];
        expected.PassWord = got->PassWord; // kept as its digest
        EXPECT_EQ(*got, expected) << "record " << i + 1;
    }
}

std::int32_t StoredInt(RecorderWorld& world, const std::string& section, const std::string& key)
{
    auto text = world.store->GetValue(section, key, "-99");
    return text ? std::stoi(*text) : -99;
}

// Every file and folder below the program folder but the store's own, with its size.
std::map<std::string, std::uintmax_t> Tree(const std::string& folder)
{
    std::map<std::string, std::uintmax_t> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        if (name.rfind("Registry.db", 0) != 0)
            tree[name] = entry.is_regular_file() ? entry.file_size() : 0;
    }
    return tree;
}

// An older copy that answers as the design's old program does.
class FakeOlderCopy final : public OlderCopyLink {
public:
    bool answers = true;
    std::string folder;                   // where it writes Public.ini on "WritePublic"
    std::optional<TickCounters> handOver; // what it writes there
    const char* dropKey = nullptr;        // a key its Public.ini lacks
    std::map<std::string, std::string> replies;
    std::vector<std::string> calls;

    bool Open() override
    {
        calls.emplace_back("open");
        return answers;
    }
    std::optional<std::string> Ask(const std::string& question) override
    {
        calls.push_back("ask " + question);
        const auto it = replies.find(question);
        return it == replies.end() ? std::nullopt : std::optional(it->second);
    }
    void Poke(const std::string& command) override
    {
        calls.push_back("poke " + command);
        if (command == "WritePublic" && handOver) {
            ASSERT_TRUE(WritePublic(PosixFiles(), folder, *handOver));
            if (dropKey != nullptr) {
                std::string text = ReadBytes(folder + "Public.ini");
                const auto at = text.find(std::string(dropKey) + "=");
                ASSERT_NE(at, std::string::npos);
                text.erase(at, text.find('\n', at) + 1 - at);
                WriteBytes(folder + "Public.ini", text);
            }
        }
    }
    void Wait(int ms) override { calls.push_back("wait " + std::to_string(ms)); }
    void Close() override { calls.emplace_back("close"); }
};

// Forwards to the real store but fails the writes that save the converted records: the state
// a start killed between converting and saving the version leaves.
class FailingCommit final : public SettingsStore {
public:
    explicit FailingCommit(SettingsStore& inner) : m_inner(inner) {}
    Status SaveValue(const std::string& s, const std::string& k, const std::string& v) override
    {
        return m_inner.SaveValue(s, k, v);
    }
    Result<std::string> GetValue(const std::string& s, const std::string& k,
                                 const std::string& d) override
    {
        return m_inner.GetValue(s, k, d);
    }
    Status DeleteValues(std::optional<std::string> s, std::optional<std::string> k) override
    {
        return m_inner.DeleteValues(std::move(s), std::move(k));
    }
    Result<std::optional<SettingValues>> GetAllValues(const std::string& s) override
    {
        return m_inner.GetAllValues(s);
    }
    Status SaveValues(const std::string& s, const SettingValues& v) override
    {
        return m_inner.SaveValues(s, v);
    }
    Status SaveSections(const std::vector<SectionValues>&) override { return Cut(); }
    Status MoveSection(const std::string& from, const std::string& to) override
    {
        return m_inner.MoveSection(from, to);
    }
    Status ReplaceEverything(const std::vector<SectionValues>&) override { return Cut(); }

private:
    static Status Cut() { return Fail(5, "書き込みの途中で止まりました (テスト)"); }
    SettingsStore& m_inner;
};

} // namespace

TEST(Migration, AVersion200FolderIsConvertedOnceInPlace)
{
    // No folder stored, or this one.
    for (const bool emptyPath : {true, false}) {
        RecorderWorld world;
        MakeVersion200(world, emptyPath ? std::string() : world.home.Path());
        const EntryResult entry = PrepareStart(world.rec());
        ASSERT_EQ(entry.outcome, EntryOutcome::Measure);
        EXPECT_FALSE(entry.countersTakenOver);
        ExpectConvertedUsers(world.home / "Users.sys");
        EXPECT_FALSE(Exists(world.home / "Users.tmp"));
        EXPECT_EQ(StoredInt(world, "PublicSystem", "Version"), 210);
        EXPECT_EQ(StoredInt(world, "PublicSystem", "StartingTimes"), 40);
        EXPECT_EQ(StoredInt(world, "Personal\\taro\\System", "Time"), 98765);
        for (const std::string& line :
             {kOverwritten, std::string("ユーザー情報はそのまま使用可能です。"),
              std::string("バージョンアップは完了しました。"), kDone200})
            EXPECT_TRUE(HasLine(world.ui.messages, line)) << line;
        EXPECT_TRUE(world.ui.boxes.empty());

        const std::string users = ReadBytes(world.home / "Users.sys");
        world.ui.messages.clear();
        world.Restart();
        ASSERT_EQ(PrepareStart(world.rec()).outcome, EntryOutcome::Measure);
        EXPECT_EQ(ReadBytes(world.home / "Users.sys"), users);
        EXPECT_FALSE(HasLine(world.ui.messages, kDone200));
    }
}

TEST(Migration, AVersion1FolderBecomesTheUsersRecordsAndTheOldSettingsGo)
{
    RecorderWorld world;
    std::vector<DayRecord> days(3);
    for (std::int16_t i = 0; i < 3; ++i) {
        DayRecord& d = days[static_cast<std::size_t>(i)];
        d.Date = {1998, 12, 29 + i, 0, 0, 0};
        d.Times = static_cast<std::int16_t>(i + 1);
        for (std::size_t h = 0; h < 24; ++h)
            d.Hour[h] = static_cast<std::int16_t>(i * 100 + static_cast<int>(h));
        d.Hour[23] = -5; // signed cells stay signed
        d.Time = HourSum(d);
    }
    days[2].Date = {1999, 1, 1, 0, 0, 0};
    std::string report;
    for (const DayRecord& d : days)
        report += ReportBytes(d);
    WriteBytes(world.home / "Kalvo.RPT", report);
    WriteBytes(world.home / "ReadMe.RFA", "old notes");
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"Version", "110"},
             {"StartYear", "1998"},
             {"StartMonth", "12"},
             {"StartDay", "29"},
             {"LastYear", "1999"},
             {"LastMonth", "1"},
             {"LastDay", "1"},
             {"LastHour", "23"},
             {"Time", "86000"},
             {"StartingTimes", "12"},
             {"EndingTimes", "11"},
             {"OverLapTime", "7"},
             {"DayGraphMax", "1800"},
             {"MSG", "False"},
             {"MSGCount", "3"},
             {"Path", ""}, // no folder stored: the old files are in the program folder
         })
        SaveSetting(*world.store, "System", key, value);

    ASSERT_EQ(PrepareStart(world.rec()).outcome, EntryOutcome::Measure);
    EXPECT_EQ(ReadBytes(world.PersonalFile()).size(), 3 * kDayRecordSize);
    EXPECT_EQ(ReadDayRecords(world.PersonalFile()), days);
    for (const char* gone : {"Kalvo.RPT", "Kalvo.KVD", "ReadMe.RFA"})
        EXPECT_FALSE(Exists(world.home / gone)) << gone;
    auto system = world.store->GetAllValues("System");
    ASSERT_TRUE(system);
    EXPECT_FALSE(*system) << "the version-1 section is removed";
    EXPECT_EQ(StoredInt(world, "PublicSystem", "Version"), 210);
    EXPECT_EQ(StoredInt(world, "PublicSystem", "Time"), 86000);
    EXPECT_EQ(StoredInt(world, "PublicSystem", "EndingTimes"), 11);
    auto personal = world.rec().registry.ReadSystem("taro");
    ASSERT_TRUE(personal);
    EXPECT_EQ(personal->Time, 86000);
    EXPECT_EQ(personal->StartingTimes, 12);
    EXPECT_EQ(personal->OverLapTime, 7);
    EXPECT_EQ(personal->DayGraphMax, 1800);
    EXPECT_EQ(personal->MonthGraphMax, 1440);
    EXPECT_FALSE(personal->MSG);
    EXPECT_EQ(personal->MSGCount, 3);
    EXPECT_EQ(personal->Start, (ClockMark{1998, 12, 29, 0, 0, 0}));
    EXPECT_EQ(personal->Last, (ClockMark{1999, 1, 1, 23, 0, 0}));
    auto user = world.rec().users.ReadUser(1);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->Name, "taro");
    EXPECT_EQ(ReadBytes(world.home / "Users.sys").size(), kUserRecordLength);
    EXPECT_TRUE(
        HasLine(world.ui.messages, "今まで Version 1.10 のご使用ありがとうございました。m(_ _)m"));
    EXPECT_TRUE(HasLine(world.ui.messages, "レジストリを再編成します。"));
}

TEST(Migration, AStaleVersion1KeyBesideTodaysDataIsLeftAlone)
{
    RecorderWorld world;
    UserFiles users(PosixFiles(), world.rec().locations);
    ASSERT_TRUE(users.WriteUser(User("taro")));
    ASSERT_TRUE(users.WriteUser(User("jiro")));
    SaveSetting(*world.store, "PublicSystem", "Version", "210");
    SaveSetting(*world.store, "System", "Version", "100");
    SaveSetting(*world.store, "Personal\\taro\\System", "Time", "111");
    SaveSetting(*world.store, "Personal\\jiro\\System", "Time", "222");
    SaveSetting(*world.store, "Personal\\jiro\\System", "OverLapTime", "9");

    ASSERT_EQ(PrepareStart(world.rec()).outcome, EntryOutcome::Measure);
    EXPECT_EQ(StoredInt(world, "Personal\\taro\\System", "Time"), 111);
    EXPECT_EQ(StoredInt(world, "Personal\\jiro\\System", "Time"), 222);
    EXPECT_EQ(StoredInt(world, "Personal\\jiro\\System", "OverLapTime"), 9);
    EXPECT_EQ(ReadBytes(world.home / "Users.sys").size(), 2 * kUserRecordLength);
    EXPECT_FALSE(HasLine(world.ui.messages, "ユーザー情報を設定しています。"));
}

TEST(Migration, ALaterVersionAnsweredNoChangesNothing)
{
    RecorderWorld world;
    SaveSetting(*world.store, "PublicSystem", "Version", "300");
    SaveSetting(*world.store, "Personal\\taro\\System", "Time", "5");
    const auto before = Tree(world.home.Path());
    const std::vector<std::string> sections{"PublicSystem", "Personal\\taro\\System"};
    std::vector<std::optional<SettingValues>> stored;
    for (const auto& section : sections)
        stored.push_back(*world.store->GetAllValues(section));

    world.ui.boxAnswers = {MsgAnswer::No};
    EXPECT_EQ(PrepareStart(world.rec()).outcome, EntryOutcome::End);
    ASSERT_EQ(world.ui.boxes.size(), 1U);
    EXPECT_EQ(world.ui.boxes[0].style, MsgStyle::YesNo);
    EXPECT_EQ(world.ui.boxes[0].text.rfind("Kalvora が作成する設定保存レジストリが新しいバージョ"
                                           "ン用になっています。",
                                           0),
              0U);
    for (std::size_t i = 0; i < sections.size(); ++i)
        EXPECT_EQ(*world.store->GetAllValues(sections[i]), stored[i]) << sections[i];
    EXPECT_EQ(Tree(world.home.Path()), before);
}

TEST(Migration, AStartCutOffBeforeTheVersionIsSavedIsFinishedByTheNext)
{
    RecorderWorld world;
    MakeVersion200(world, world.home.Path());
    {
        FailingCommit cut(*world.store);
        const RecorderServices services{world.clock,    world.files,     cut,
                                        world.ui,       world.names,     world.sound,
                                        world.launcher, world.freeSpace, world.activeWindow};
        Recorder interrupted(world.home.Path(), services);
        EXPECT_EQ(PrepareStart(interrupted).outcome, EntryOutcome::End);
    }
    ASSERT_EQ(world.ui.boxes.size(), 1U);
    EXPECT_NE(world.ui.boxes[0].text.find("次の起動でもう一度変換します。"), std::string::npos);
    EXPECT_EQ(StoredInt(world, "PublicSystem", "Version"), 200);
    EXPECT_TRUE(Exists(world.home / "Users.tmp"));
    ExpectConvertedUsers(world.home / "Users.sys"); // converted, and read as 151 bytes from now

    world.Restart();
    ASSERT_EQ(PrepareStart(world.rec()).outcome, EntryOutcome::Measure);
    ExpectConvertedUsers(world.home / "Users.sys");
    EXPECT_FALSE(Exists(world.home / "Users.tmp"));
    EXPECT_EQ(StoredInt(world, "PublicSystem", "Version"), 210);
}

TEST(Migration, ConvertingAgainGivesTheSameFiles)
{
    struct Case {
        const char* what;
        std::int32_t version;
        std::function<void(const TempFolder&)> make;
        const char* file;
        std::size_t size;
    } cases[] = {
        {"2.00 converted once already", 200,
         [](const TempFolder& f) {
             WriteBytes(f / "Users.sys", OldUsersFile());
             ASSERT_TRUE(ConvertOldFiles(PosixFiles(), 200, f.Path()));
         },
         "Users.sys", 2 * kUserRecordLength},
        {"2.00 cut off after keeping the old file", 200,
         [](const TempFolder& f) { WriteBytes(f / "Users.tmp", OldUsersFile()); }, "Users.sys",
         2 * kUserRecordLength},
        {"2.10 file under a stale 2.00 version", 200,
         [](const TempFolder& f) {
             WriteBytes(f / "Users.sys",
                        *EncodeUser(User("a")) + *EncodeUser(User("b")) + *EncodeUser(User("c")));
         },
         "Users.sys", 3 * kUserRecordLength},
        {"1.20 cut off before the report went", 120,
         [](const TempFolder& f) {
             DayRecord d;
             d.Date = {1997, 3, 4, 0, 0, 0};
             d.Hour[5] = 60;
             d.Time = 60;
             WriteBytes(f / "Kalvo.RPT", ReportBytes(d) + ReportBytes(d));
             ASSERT_TRUE(ConvertOldFiles(PosixFiles(), 120, f.Path()));
             WriteBytes(f / "Kalvo.RPT", ReportBytes(d) + ReportBytes(d));
         },
         "Kalvo.KVD", 2 * kDayRecordSize},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        c.make(folder);
        ASSERT_TRUE(ConvertOldFiles(PosixFiles(), c.version, folder.Path())) << c.what;
        const std::string once = ReadBytes(folder / c.file);
        EXPECT_EQ(once.size(), c.size) << c.what;
        ASSERT_TRUE(ConvertOldFiles(PosixFiles(), c.version, folder.Path())) << c.what;
        EXPECT_EQ(ReadBytes(folder / c.file), once) << c.what;
        if (c.version == 200) {
            auto first = DecodeUser(std::string_view(once).substr(0, kUserRecordLength));
            ASSERT_TRUE(first) << c.what;
            EXPECT_TRUE(first->Name == "taro" || first->Name == "a") << c.what;
        }
    }
}

TEST(Migration, AnUnreadableOldUserStopsBeforeAnythingChanges)
{
    TempFolder folder;
    std::string bad = OldUsersFile();
    bad[kOldUserRecordLength] = '\x81'; // half of a double-byte character in record 2's name
    bad[kOldUserRecordLength + 1] = '\0';
    WriteBytes(folder / "Users.sys", bad);
    auto converted = ConvertOldFiles(PosixFiles(), 200, folder.Path());
    ASSERT_FALSE(converted);
    EXPECT_NE(converted.error().description.find("Users.sys"), std::string::npos);
    EXPECT_EQ(ReadBytes(folder / "Users.sys"), bad);
    EXPECT_FALSE(Exists(folder / "Users.tmp"));
}

TEST(Migration, TakingOverARunningVersion200)
{
    TickCounters live;
    live.SecondInTime = 3000;
    live.MinuteInTime = 3010;
    live.HourInTime = 2900;
    live.DayInTime = 1000;
    live.SystemInTime = 900;
    live.Save = {2024, 5, 25, 9, 4, 59};
    live.MinusSecond = 900;
    live.InputedPassWord = true;
    struct Case {
        const char* what;
        bool answers;
        const char* dropKey;
        int answer; // to the failed-link question
        EntryOutcome outcome;
        bool takenOver;
    } cases[] = {
        {"taken over", true, nullptr, MsgAnswer::Yes, EntryOutcome::Measure, true},
        {"a short Public.ini", true, "Save.Year", MsgAnswer::Yes, EntryOutcome::Measure, false},
        {"no copy, go on", false, nullptr, MsgAnswer::Yes, EntryOutcome::Measure, false},
        {"no copy, end", false, nullptr, MsgAnswer::No, EntryOutcome::End, false},
    };
    for (const auto& c : cases) {
        RecorderWorld world("花子", {2024, 5, 25, 9, 5, 0});
        MakeVersion200(world, "C:\\Program Files\\Kalvora\\");
        // The old copy is measuring: its flags are down, as every run's are until its end.
        SaveSetting(*world.store, "PublicSystem", "Completed", "False");
        SaveSetting(*world.store, "Personal\\花子\\System", "Completed", "False");
        SaveSetting(*world.store, "Personal\\花子\\System", "StartingTimes", "30");
        SaveSetting(*world.store, "Personal\\花子\\System", "MSG", "True");
        SaveSetting(*world.store, "Group\\家族\\System", "Completed", "False");
        FakeOlderCopy copy;
        copy.answers = c.answers;
        copy.folder = world.home.Path();
        copy.handOver = live;
        copy.dropKey = c.dropKey;
        world.ui.boxAnswers = {c.answer};

        const EntryResult result = VersionStep(world.rec(), copy);
        EXPECT_EQ(result.outcome, c.outcome) << c.what;
        EXPECT_EQ(result.countersTakenOver, c.takenOver) << c.what;
        EXPECT_FALSE(Exists(world.home / "Public.ini")) << c.what;
        EXPECT_EQ(world.ui.boxes.size(), c.takenOver                 ? 0U
                                         : c.answer == MsgAnswer::No ? 2U
                                                                     : 1U)
            << c.what;
        if (!world.ui.boxes.empty()) {
            EXPECT_EQ(world.ui.boxes[0].text, kLinkFailed) << c.what;
        }
        if (c.outcome == EntryOutcome::End) {
            EXPECT_EQ(ReadBytes(world.home / "Users.sys"), OldUsersFile()) << c.what;
            EXPECT_EQ(StoredInt(world, "PublicSystem", "Version"), 200) << c.what;
            continue;
        }
        ExpectConvertedUsers(world.home / "Users.sys");
        EXPECT_EQ(StoredInt(world, "PublicSystem", "StartingTimes"), c.takenOver ? 39 : 40)
            << c.what;
        EXPECT_EQ(StoredInt(world, "Personal\\花子\\System", "StartingTimes"),
                  c.takenOver ? 29 : 30)
            << c.what;
        if (!c.takenOver)
            continue;
        EXPECT_EQ(world.state().Ticks, live);
        EXPECT_EQ(copy.calls, (std::vector<std::string>{"open", "poke WritePublic", "wait 2000",
                                                        "poke SystemDown", "close"}));
        // The run goes on: neither the program nor the group reports a system down.
        ASSERT_EQ(PrepareStart(world.rec()).outcome, EntryOutcome::Measure);
        StartMeasurement(world.rec(), world.host, true);
        for (const auto& m : world.ui.messages)
            EXPECT_EQ(m.find("ｼｽﾃﾑﾀﾞｳﾝ"), std::string::npos) << m;
        EXPECT_EQ(world.state().Ticks.SystemInTime, live.SystemInTime);
    }
}

TEST(Migration, TakingOverARunningVersion1)
{
    RecorderWorld world("taro", {2024, 5, 25, 10, 3, 0});
    SaveSetting(*world.store, "System", "Version", "150");
    SaveSetting(*world.store, "System", "StartingTimes", "12");
    SaveSetting(*world.store, "System", "Path", "C:\\KALVO\\");
    FakeOlderCopy copy;
    copy.replies = {{"What HourInTime", "3500"},
                    {"What DayInTime", "1200 "},
                    {"What SystemInTime", "700"},
                    {"What MinusSecond", "0"}};
    const EntryResult result = VersionStep(world.rec(), copy);
    EXPECT_EQ(result.outcome, EntryOutcome::Measure);
    EXPECT_TRUE(result.countersTakenOver);
    const TickCounters& t = world.state().Ticks;
    EXPECT_EQ(t.SecondInTime, 3500);
    EXPECT_EQ(t.DayInTime, 1200);
    EXPECT_EQ(t.SystemInTime, 700);
    EXPECT_EQ(t.MinuteInTime, 3600); // the fake clock's tick second
    EXPECT_EQ(t.Save, (ClockMark{2024, 5, 25, 10, 3, -1}));
    EXPECT_EQ(copy.calls.back(), "close");
    EXPECT_EQ(copy.calls[copy.calls.size() - 2], "poke Do UnloadSystem");
    EXPECT_EQ(StoredInt(world, "PublicSystem", "StartingTimes"), 11);
    EXPECT_EQ(StoredInt(world, "Personal\\taro\\System", "StartingTimes"), 11);
}

TEST(Migration, WithoutARunningCopyTheStartAsksAboutTheFailedLink)
{
    RecorderWorld world("taro", {2024, 5, 25, 10, 3, 0});
    MakeVersion200(world, "C:\\Program Files\\Kalvora\\");
    world.ui.boxAnswers = {MsgAnswer::No};
    EXPECT_EQ(PrepareStart(world.rec()).outcome, EntryOutcome::End);
    ASSERT_EQ(world.ui.boxes.size(), 2U);
    EXPECT_EQ(world.ui.boxes[0].text, kLinkFailed);
    EXPECT_EQ(world.ui.boxes[1].text, "終了します。このエラーは対処できません。");
    EXPECT_TRUE(HasLine(world.ui.messages, "現在動作中の Kalvora と DDE で通信を開始します。"));
    EXPECT_EQ(ReadBytes(world.home / "Users.sys"), OldUsersFile());
}

TEST(Migration, AtTheTurnOfTheHourTheTakeoverWaitsUntilMinuteOne)
{
    RecorderWorld world("taro", {2024, 5, 25, 10, 58, 30});
    MakeVersion200(world, "C:\\Program Files\\Kalvora\\");
    // Each time the user closes the box a minute has gone by.
    world.ui.whileBoxIsOpen = [&] { world.clock.Advance(60); };
    FakeOlderCopy copy;
    copy.answers = false;
    world.ui.boxAnswers = {MsgAnswer::Ok, MsgAnswer::Ok, MsgAnswer::Ok, MsgAnswer::Yes};
    EXPECT_EQ(VersionStep(world.rec(), copy).outcome, EntryOutcome::Measure);
    ASSERT_EQ(world.ui.boxes.size(), 4U); // at 10:58, 10:59 and 11:00, then the failed link
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(
            world.ui.boxes[i].text.rfind("時刻が不適当です。2-3分お待ちください・・・・・\r\n", 0),
            0U);
    EXPECT_EQ(world.ui.boxes[3].text, kLinkFailed);
    EXPECT_EQ(copy.calls.front(), "open");
}

namespace {

DayRecord OldDay(std::int32_t year, std::int32_t month, std::int32_t day)
{
    DayRecord d;
    d.Date = {year, month, day, 0, 0, 0};
    d.Times = 2;
    d.Hour[10] = 600;
    d.Time = 600;
    return d;
}

// A program folder left by version 1 with its report file; `version` is the stored text.
void MakeVersion1(RecorderWorld& world, const std::string& version, const std::string& report)
{
    WriteBytes(world.home / "Kalvo.RPT", report);
    WriteBytes(world.home / "ReadMe.RFA", "old notes");
    SaveSetting(*world.store, "System", "Version", version);
    SaveSetting(*world.store, "System", "Time", "86000");
    SaveSetting(*world.store, "System", "StartingTimes", "12");
    SaveSetting(*world.store, "System", "Path", "");
}

std::string TwoOldDays()
{
    return ReportBytes(OldDay(1998, 12, 31)) + ReportBytes(OldDay(1999, 1, 1));
}

// What a start may change besides the conversion: the error log, and the store's own files.
std::map<std::string, std::uintmax_t> TreeButLog(const std::string& folder)
{
    auto tree = Tree(folder);
    tree.erase("LogFile.log");
    return tree;
}

bool Logged(RecorderWorld& world, const std::string& text)
{
    return ReadBytes(world.home / "LogFile.log").find(Cp932(text)) != std::string::npos;
}

} // namespace

TEST(Migration, AReportRecordWithoutACalendarDateKeepsTheOldFolderAsItWas)
{
    std::mt19937 random(20240525);
    std::string noise(600, '\0');
    for (char& c : noise)
        c = static_cast<char>(random() & 0xFF);
    struct Case {
        const char* what;
        std::string report;
        std::string told; // the start of the line that names the record
    } cases[] = {
        {"random bytes", noise, "22:Kalvo.RPT のレコード 1 の日付 "},
        {"month -32152", TwoOldDays() + ReportBytes(OldDay(1999, -32152, 2)),
         "22:Kalvo.RPT のレコード 3 の日付 1999/-32152/2 は暦にありません: 月は 1 から 12 です。"},
        {"February 29 of 1900",
         ReportBytes(OldDay(1900, 2, 28)) + ReportBytes(OldDay(1900, 2, 29)) + TwoOldDays(),
         "22:Kalvo.RPT のレコード 2 の日付 1900/2/29 は暦にありません: 1900 年 2 月は 28 "
         "日までです。"},
        {"day 0", TwoOldDays() + ReportBytes(OldDay(1999, 1, 0)),
         "22:Kalvo.RPT のレコード 3 の日付 1999/1/0 は暦にありません: 1999 年 1 月は 31 "
         "日までです。"},
        {"year 0", ReportBytes(OldDay(0, 1, 1)),
         "22:Kalvo.RPT のレコード 1 の日付 0/1/1 は暦にありません: 年は 1 から 9999 です。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecorderWorld world;
        MakeVersion1(world, "110", c.report);
        const auto before = TreeButLog(world.home.Path());
        const auto system = *world.store->GetAllValues("System");
        const auto pub = *world.store->GetAllValues("PublicSystem");
        // Each start finds the old folder as it was and tries again.
        for (int start = 0; start < 2; ++start) {
            world.ui.messages.clear();
            EXPECT_EQ(PrepareStart(world.rec()).outcome, EntryOutcome::End);
            const auto told =
                std::find_if(world.ui.messages.begin(), world.ui.messages.end(),
                             [&](const std::string& m) { return m.rfind(c.told, 0) == 0; });
            ASSERT_NE(told, world.ui.messages.end());
            EXPECT_TRUE(Logged(world, told->substr(3)));
            EXPECT_EQ(TreeButLog(world.home.Path()), before);
            EXPECT_EQ(ReadBytes(world.home / "Kalvo.RPT"), c.report);
            EXPECT_EQ(*world.store->GetAllValues("System"), system);
            EXPECT_EQ(*world.store->GetAllValues("PublicSystem"), pub);
            world.Restart();
        }
    }
}

TEST(Migration, AVersion1VersionThatIsNoNumberIsToldAndTheOldDataKept)
{
    for (const std::string value : {"abc", "", "1l0", "99999999999"}) {
        SCOPED_TRACE(value);
        RecorderWorld world;
        MakeVersion1(world, value, TwoOldDays());
        const std::string told = "古いバージョンの設定 [System] Version = \"" + value +
                                 "\" を数値として読めないため、古いバージョンの記録は変換しません"
                                 "。古い記録はそのまま残して計測します。";
        const auto system = *world.store->GetAllValues("System");
        for (int start = 0; start < 2; ++start) {
            world.ui.messages.clear();
            EXPECT_EQ(PrepareStart(world.rec()).outcome, EntryOutcome::Measure);
            EXPECT_TRUE(HasLine(world.ui.messages, told));
            EXPECT_FALSE(HasLine(world.ui.messages, "ファイルをコンパイルします。処理に時間がかかる"
                                                    "かもしれませんので気長にお待ちください。"));
            EXPECT_NE(StoredInt(world, "PublicSystem", "Version"), 210);
            EXPECT_EQ(*world.store->GetAllValues("System"), system);
            EXPECT_EQ(ReadBytes(world.home / "Kalvo.RPT"), TwoOldDays());
            EXPECT_TRUE(Exists(world.home / "ReadMe.RFA"));
            world.Restart();
        }
        EXPECT_TRUE(Logged(world, told));

        // Once the value is mended, the old data is all there to convert.
        SaveSetting(*world.store, "System", "Version", "110");
        world.Restart();
        ASSERT_EQ(PrepareStart(world.rec()).outcome, EntryOutcome::Measure);
        EXPECT_EQ(StoredInt(world, "PublicSystem", "Version"), 210);
        EXPECT_EQ(StoredInt(world, "PublicSystem", "Time"), 86000);
        EXPECT_FALSE(Exists(world.home / "Kalvo.RPT"));
    }
}

TEST(Migration, APartialLastRecordOfAnOldFileIsDroppedAndTold)
{
    struct Case {
        const char* what;
        std::function<void(RecorderWorld&)> make;
        std::string converted; // the new file, whole records only
        std::size_t size;
        std::string told;
    } cases[] = {
        {"Kalvo.RPT",
         [](RecorderWorld& w) { MakeVersion1(w, "110", TwoOldDays() + std::string(25, '\x07')); },
         "Personal/taro/Kalvo.KVD", 2 * kDayRecordSize,
         "Kalvo.RPT の最後の 25 バイトは 60 バイトに満たない半端なレコードなので、変換せずに捨てま"
         "す。"},
        {"Users.sys of 2.00",
         [](RecorderWorld& w) {
             MakeVersion200(w, w.home.Path());
             WriteBytes(w.home / "Users.sys", OldUsersFile() + std::string(100, 'x'));
         },
         "Users.sys", 2 * kUserRecordLength,
         "Users.sys の最後の 100 バイトは 147 バイトに満たない半端なレコードなので、変換せずに捨て"
         "ます。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecorderWorld world;
        c.make(world);
        ASSERT_EQ(PrepareStart(world.rec()).outcome, EntryOutcome::Measure);
        EXPECT_EQ(ReadBytes(world.home / c.converted).size(), c.size);
        EXPECT_TRUE(HasLine(world.ui.messages, c.told));
        EXPECT_TRUE(Logged(world, c.told));
        EXPECT_EQ(StoredInt(world, "PublicSystem", "Version"), 210);
    }
}

TEST(Migration, AnOldFileThatIsAFolderIsAnErrorAndNothingIsMarkedConverted)
{
    struct Case {
        const char* what;
        std::function<void(RecorderWorld&)> make;
        const char* name;
        const char* section; // whose values stay as they were
    } cases[] = {
        {"Kalvo.RPT of 1.10",
         [](RecorderWorld& w) {
             MakeVersion1(w, "110", "");
             std::filesystem::remove(w.home / "Kalvo.RPT");
             std::filesystem::create_directory(w.home / "Kalvo.RPT");
         },
         "Kalvo.RPT", "System"},
        {"Users.sys of 2.00",
         [](RecorderWorld& w) {
             MakeVersion200(w, w.home.Path());
             std::filesystem::remove(w.home / "Users.sys");
             std::filesystem::create_directory(w.home / "Users.sys");
         },
         "Users.sys", "PublicSystem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecorderWorld world;
        c.make(world);
        const auto before = TreeButLog(world.home.Path());
        const auto kept = *world.store->GetAllValues(c.section);
        const auto pub = *world.store->GetAllValues("PublicSystem");
        EXPECT_EQ(PrepareStart(world.rec()).outcome, EntryOutcome::End);
        ASSERT_EQ(world.ui.boxes.size(), 1U);
        const std::string why = std::string(c.name) + ": ファイルではなくフォルダです。";
        EXPECT_NE(world.ui.boxes[0].text.find(why), std::string::npos) << world.ui.boxes[0].text;
        EXPECT_TRUE(Logged(world, why));
        EXPECT_TRUE(std::filesystem::is_directory(world.home / c.name));
        EXPECT_EQ(TreeButLog(world.home.Path()), before);
        EXPECT_EQ(*world.store->GetAllValues(c.section), kept);
        EXPECT_EQ(*world.store->GetAllValues("PublicSystem"), pub);
    }
}

TEST(Migration, AReportDecodesEveryCalendarDateAndNothingElse)
{
    struct Case {
        ClockMark date;
        bool valid;
    } cases[] = {
        {{2000, 2, 29, 0, 0, 0}, true},  {{1999, 12, 31, 0, 0, 0}, true},
        {{1, 1, 1, 0, 0, 0}, true},      {{9999, 12, 31, 0, 0, 0}, true},
        {{10000, 1, 1, 0, 0, 0}, false}, {{-1, 1, 1, 0, 0, 0}, false},
        {{1900, 2, 29, 0, 0, 0}, false}, {{1999, 4, 31, 0, 0, 0}, false},
        {{1999, 13, 1, 0, 0, 0}, false}, {{1999, 0, 1, 0, 0, 0}, false},
        {{1999, 1, -3, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        DayRecord day = OldDay(c.date.Year, c.date.Month, c.date.Day);
        // Behind a good record and before a partial one, so the count and the tail show too.
        const std::string bytes =
            ReportBytes(OldDay(1998, 1, 1)) + ReportBytes(day) + std::string(7, '\x01');
        const auto decoded = DecodeReport(bytes);
        ASSERT_EQ(decoded.has_value(), c.valid) << c.date.Year << "/" << c.date.Month;
        if (!c.valid) {
            EXPECT_EQ(decoded.error().description.rfind("Kalvo.RPT のレコード 2 の日付 ", 0), 0U);
            continue;
        }
        ASSERT_EQ(decoded->records.size(), 2U);
        EXPECT_EQ(decoded->records[1], day);
        EXPECT_EQ(decoded->partialBytes, 7U);
    }
}
