#include "GroupWorld.h"

#include "recorder/PrepareStart.h"
#include "support/Files.h"
#include "users/GroupAdmin.h"
#include "users/Membership.h"
#include "users/MoveIntent.h"

#include <gtest/gtest.h>

using namespace kalvora;
using test::GroupWorld;

namespace {

MoveIntent SomeIntent()
{
    MoveIntent intent;
    intent.join = false;
    intent.user = "B 100%\tx";
    intent.group = "グループ%1";
    intent.oldMode = 2;
    intent.oldGroupName = "グループ%1";
    intent.oldTotals = {{2024, 1, 2, 3, 4, 5}, {2025, 6, 7, 8, 9, 10}, 123456, -3, 32767, false};
    intent.oldEntries.emplace();
    (*intent.oldEntries)[0] = "A";
    (*intent.oldEntries)[63] = "B 100%\tx";
    DayRecord day;
    day.Date = {2024, 2, 29, 8, 0, 0};
    day.Time = 3600;
    day.Hour[8] = 3600;
    intent.oldRecords = {day, DayRecord{}};
    return intent;
}

} // namespace

TEST(MoveIntentTest, ARecordReadsBackAsWrittenAndAnyDamageIsRefused)
{
    const MoveIntent intent = SomeIntent();
    const std::string text = EncodeMoveIntent(intent);
    EXPECT_EQ(DecodeMoveIntent(text), intent);
    MoveIntent publicJoin;
    publicJoin.user = "C";
    EXPECT_EQ(DecodeMoveIntent(EncodeMoveIntent(publicJoin)), publicJoin);

    const std::size_t end = text.find("end\n");
    const struct {
        const char* what;
        std::string text;
    } damaged[] = {
        {"empty", ""},
        {"cut in the text", text.substr(0, end / 2)},
        {"cut before the records", text.substr(0, end + 4)},
        {"cut in a record", text.substr(0, text.size() - 1)},
        {"a record too many", text + std::string(kDayRecordSize, '\0')},
        {"another header", "Kalvora move 2" + text.substr(text.find('\n'))},
        {"an unknown line", text.substr(0, end) + "extra 1\n" + text.substr(end)},
        {"a bad escape", text.substr(0, end) + "oldgroup %G1\n" + text.substr(end)},
        {"a slot past the list", text.substr(0, end) + "entry 64 X\n" + text.substr(end)},
    };
    for (const auto& d : damaged)
        EXPECT_FALSE(DecodeMoveIntent(d.text)) << d.what;
}

TEST(MoveIntentTest, AStartThatCannotUndoAMoveSaysSoAndMeasuresNothing)
{
    MoveIntent outside;
    outside.user = "A";
    outside.group = "..";
    const std::string cases[] = {"Kalvora move 1\nuser A\n", EncodeMoveIntent(outside)};
    for (const std::string& text : cases) {
        GroupWorld w;
        w.AddUser("A", 10);
        test::WriteBytes(w.world.home / "Move.pending", text);
        const auto before = w.Snapshot();
        EXPECT_EQ(PrepareStart(w.world.rec()).outcome, EntryOutcome::End);
        ASSERT_FALSE(w.world.ui.boxes.empty());
        EXPECT_NE(w.world.ui.boxes.back().text.find("途中で止まったグループの移動を元に戻せません"),
                  std::string::npos);
        EXPECT_EQ(w.Snapshot(), before);
        // Nor does a join go ahead over it.
        EXPECT_FALSE(UniteUser(w.services, "A", {std::nullopt, std::nullopt}));
        EXPECT_EQ(w.Snapshot(), before);
    }
}

TEST(MoveIntentTest, AMemberJoiningAgainChangesNothingAndAnotherUnitWaitsForTheLeave)
{
    GroupWorld w;
    w.AddUser("A", 10);
    w.AddUser("B", 10, 5);
    NewGroup g;
    g.name = "G";
    ASSERT_TRUE(CreateGroup(w.services, "A", g, {2024, 6, 1, 10, 0, 0}));
    ASSERT_TRUE(UniteUser(w.services, "B", {"G", std::nullopt}));
    const std::vector<std::string> sections{"Group\\G\\System", "Public\\System"};
    const auto joined = w.Snapshot(sections);
    EXPECT_TRUE(UniteUser(w.services, "B", {"G", std::nullopt}));
    EXPECT_EQ(w.Snapshot(sections), joined);
    auto refused = UniteUser(w.services, "B", {std::nullopt, std::nullopt});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("ほかの計測単位に入っています"), std::string::npos);
    EXPECT_EQ(w.Snapshot(sections), joined);
}
