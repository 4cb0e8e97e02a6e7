#include "companion/TalkEngine.h"
#include "companion/WordList.h"
#include "support/Files.h"
#include "support/RecorderFixture.h"
#include "support/StoreFixture.h"

#include "base/Cp932.h"

#include <gtest/gtest.h>

using namespace kalvora;
using namespace kalvora::test;

namespace {

const std::string kUnknownCommand = "そんな命令知りませんよ。しっかりしてください。";
const std::string kNotUnderstood = "おっしゃってる意味が分かりませんわ。すみません。";

class TalkEngineTest : public ::testing::Test {
protected:
    TalkEngineTest() { world.state().CurrentSystem.MSGAI = false; }

    TalkEngine MakeEngine()
    {
        return TalkEngine(
            {words, world.state().CurrentSystem, world.rec().registry, world.rec().log, world.ui},
            [this](const std::string& sentence) { editorOpenedWith.push_back(sentence); });
    }

    std::string LogText()
    {
        return FromCp932(ReadBytes(world.rec().log.LogPath())).value_or("(not code page 932)");
    }

    RecorderWorld world;
    WordList words{*world.store};
    std::vector<std::string> editorOpenedWith;
};

TEST_F(TalkEngineTest, RuleCascade)
{
    SaveSetting(*world.store, WordList::kSection, "好きな色は", "青です");
    SaveSetting(*world.store, WordList::kSection, "空っぽ", "");
    struct Case {
        const char* said;
        std::string answer;
    } cases[] = {
        {"おはよう", "おはようございます。"},
        {"こんにちは、おはよう", "おはようございます。"}, // the first rule wins
        {"こんにちは", "こんにちは。"},
        {"こんばんは", "こんばんは。"},
        {"おやすみ、こんばんは", "こんばんは。"},
        // Condition of the user himself.
        {"私の調子は良い", "そうですか、体を壊さないようにしてくださいね。"},
        {"私の調子は良いのはなぜ？", "医者に診てもらってみては？"},
        {"私の調子は悪い", "体は大事にしてくださいね。病院にはいきましたか？"},
        {"僕の具合はどう", "心配なら病院へ行った方が良いんじゃないでしょうか？"},
        {"私の調子", ""},
        // Condition of the companion.
        {"調子はどう", "調子はいいですよ。"},
        {"調子は良好", "はい。良好です。"},
        {"具合が悪い", "どこか悪そうですか？別になんともありませんけど・・・・。"},
        {"具合が悪いの？", "調子はいいですよ。"}, // a question never reaches the bad branch
        {"ぐあい", ""},
        {"天気", "わたしは外の世界のことはわからないんです・・・・・。"},
        {"明日は雨なに", "わたしは晴れが好きなんですけどね。"},
        {"明日は雨のかな",
         "わたしは外の世界のことはわからないんです・・・・・。"}, // tail unexamined
        {"曇", kNotUnderstood},                                   // "曇り" is the word
        // Learned words: exactly as typed, and the store's case.
        {"好きな色は", "青です"},
        {" 好きな色は", kNotUnderstood},
        {"空っぽ", kNotUnderstood},
        {"Runoo #Omgt# Marrvvz Kqfhob", kNotUnderstood}, // the close sentence outside control
        {"おはよう？", "おはようございます。"},
    };
    for (const auto& c : cases) {
        TalkEngine engine = MakeEngine();
        EXPECT_EQ(engine.TalkReply(c.said), c.answer) << c.said;
        EXPECT_FALSE(engine.ControlMode()) << c.said;
    }
    EXPECT_TRUE(editorOpenedWith.empty());
}

TEST_F(TalkEngineTest, LearnedWordsIgnoreAsciiCaseAsTheStoreDoes)
{
    SaveSetting(*world.store, WordList::kSection, "Hello", "ハロー");
    TalkEngine engine = MakeEngine();
    EXPECT_EQ(engine.TalkReply("hello"), "ハロー");
    EXPECT_EQ(engine.TalkReply("ＨＥＬＬＯ"), kNotUnderstood); // full width is not folded
}

TEST_F(TalkEngineTest, AnUnknownSentenceIsHandedToTheEditorWhenAsked)
{
    world.state().CurrentSystem.MSGAI = true;
    TalkEngine engine = MakeEngine();
    world.ui.calls.clear();
    EXPECT_EQ(engine.Enter(" 知らない言葉 "), "私ちゃんと覚えたかしら。");
    EXPECT_EQ(editorOpenedWith, std::vector<std::string>{" 知らない言葉 "});
    ASSERT_EQ(world.ui.messages.size(), 1u);
    EXPECT_EQ(
        world.ui.messages[0],
        "すみません、その言葉は私のメモリーにないんです。どうお応えすればいいのでしょう。是非教"
        "えてください。");
    // The hourglass is gone before the message window shows, and not popped twice.
    EXPECT_EQ(world.ui.pointer, kPointerDefault);
    EXPECT_TRUE(world.ui.pointerStack.empty());
}

TEST_F(TalkEngineTest, BlankInputAnswersNothing)
{
    TalkEngine engine = MakeEngine();
    const int before = world.store->Operations();
    EXPECT_EQ(engine.Enter(""), std::nullopt);
    EXPECT_EQ(engine.Enter("   "), std::nullopt);
    EXPECT_EQ(world.store->Operations(), before);
    EXPECT_EQ(engine.Enter("私の調子"), std::string());
}

TEST_F(TalkEngineTest, OneLookupOfTheWordListPerLine)
{
    TalkEngine engine = MakeEngine();
    const int before = world.store->Operations();
    engine.Enter("なんでもない言葉");
    EXPECT_EQ(world.store->Operations(), before + 1);
    engine.Enter("おはよう");
    EXPECT_EQ(world.store->Operations(), before + 1);
}

TEST_F(TalkEngineTest, AFailingStoreKnowsNoWord)
{
    TalkEngine engine = MakeEngine();
    world.store->FailAfter(0);
    EXPECT_EQ(engine.TalkReply("好きな色は"), kNotUnderstood);
}

TEST_F(TalkEngineTest, ControlConversation)
{
    world.state().CurrentSystem.MSGAI = true;
    TalkEngine engine = MakeEngine();
    struct Step {
        const char* said;
        std::string answer;
        bool controlAfter;
    } steps[] = {
        {"Cexp #Aozc# Egfcapg Daikbt", "Open System・・・・・今日はどういったご用件でしょうか。",
         true},
        {"おはよう", kUnknownCommand, true},
        {"Cexp #Aozc# Egfcapg Daikbt", kUnknownCommand, true},
        {"記録を見せて",
         "レコードの閲覧ならシステムエディタでできますから、それでして下さいな。" +
             std::string(12, ' '),
         true},
        {"表示して", kUnknownCommand, true},
        {"設定を書いて", kUnknownCommand, true}, // "書" is never examined
        {"Runoo #Omgt# Marrvvz Kqfhob", "・・・・・Close System.", false},
        {"Runoo #Omgt# Marrvvz Kqfhob", "私ちゃんと覚えたかしら。", false},
        {"cexp #aozc# egfcapg daikbt", "私ちゃんと覚えたかしら。", false}, // exact sentences only
    };
    for (const auto& s : steps) {
        EXPECT_EQ(engine.TalkReply(s.said), s.answer) << s.said;
        EXPECT_EQ(engine.ControlMode(), s.controlAfter) << s.said;
    }
    EXPECT_FALSE(Exists(world.rec().log.LogPath()));
}

TEST_F(TalkEngineTest, TheSystemDumpWritesMemoryThenStoreAndNoPassword)
{
    UserRecord user = world.state().CurrentUser;
    user.PassWord = 12345678;
    world.rec().SetCurrentUser(user);
    SystemRecord stored = world.state().CurrentSystem;
    stored.Time = 4321;
    ASSERT_TRUE(world.rec().registry.WriteSystem(stored));
    world.state().CurrentSystem.Time = 1234;

    TalkEngine engine = MakeEngine();
    engine.TalkReply(kControlOpenSentence);
    EXPECT_EQ(engine.TalkReply("システムを出して"),
              "指示通りメモリーレジストリとWindowsレジストリをファイルに書き出しました。");

    const std::string log = LogText();
    const auto memory = log.find("ピヨが出力したメモリーに存在にするシステム設定です\r\n");
    const auto registry = log.find("ピヨが出力した９５レジストリ参照のシステム設定です\r\n");
    ASSERT_NE(memory, std::string::npos) << log;
    ASSERT_NE(registry, std::string::npos) << log;
    EXPECT_LT(memory, registry);
    EXPECT_NE(log.find(":1234", memory), std::string::npos);
    EXPECT_LT(log.find(":1234", memory), registry);
    EXPECT_NE(log.find(":4321", registry), std::string::npos);
    EXPECT_EQ(log.find("12345678"), std::string::npos);
    EXPECT_EQ(log.find("PassWord"), std::string::npos);
}

TEST_F(TalkEngineTest, AFailedDumpIsNotReportedAsWritten)
{
    TalkEngine engine = MakeEngine();
    engine.TalkReply(kControlOpenSentence);
    world.store->FailAfter(0);
    const std::string answer = engine.TalkReply("システムを表示");
    EXPECT_TRUE(answer.starts_with("書き出しに失敗しました。")) << answer;
}

} // namespace
