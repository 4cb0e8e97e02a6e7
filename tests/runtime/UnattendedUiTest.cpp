#include "runtime/UnattendedUi.h"
#include "support/RecordingUi.h"

#include <gtest/gtest.h>

using namespace kalvora;

TEST(UnattendedUi, QuestionsTakeTheirDefaultButtonAndAreJournalled)
{
    struct Case {
        int style;
        int answer;
    } cases[] = {
        {MsgStyle::OkOnly, MsgAnswer::Ok},
        {MsgStyle::YesNo | MsgStyle::Question, MsgAnswer::Yes},
        {MsgStyle::YesNo | MsgStyle::DefaultButton2, MsgAnswer::No},
        {MsgStyle::OkCancel | MsgStyle::DefaultButton2, MsgAnswer::Cancel},
    };
    for (const auto& c : cases) {
        test::RecordingUi inner;
        UnattendedUi ui(inner);
        EXPECT_EQ(ui.MessageBox("fMain", "続けますか？", c.style, "Kalvora"), c.answer);
        EXPECT_TRUE(inner.boxes.empty()) << "nothing waits on screen";
        ASSERT_EQ(inner.messages.size(), 3U);
        EXPECT_EQ(inner.messages[1], "[Kalvora] 続けますか？");
    }
    test::RecordingUi inner;
    UnattendedUi ui(inner);
    EXPECT_EQ(ui.AskText("fMain", "名前は？", "既定", "取消"), "取消");
}
