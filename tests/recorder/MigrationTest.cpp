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
