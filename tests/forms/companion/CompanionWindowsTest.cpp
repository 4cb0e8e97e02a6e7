#include "companion/WordList.h"
#include "forms/ToolWindows.h"
#include "forms/companion/TalkWindow.h"
#include "forms/companion/WordListWindow.h"
#include "runtime/OpenWindowFlags.h"
#include "shell/WindowCoordinator.h"
#include "support/RecorderFixture.h"
#include "support/StoreFixture.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kalvora {
namespace {

using test::SaveSetting;
using test::SettingKeys;

template <typename T> T* Child(QWidget& window, const char* name)
{
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Text as an input method commits it: the keyboard has no key for kana.
void Commit(QWidget& widget, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(&widget, &event);
}

class CompanionWindowsTest : public ::testing::Test {
protected:
    CompanionWindowsTest() { world.state().CurrentSystem.MSGAI = false; }

    std::unique_ptr<TalkWindow> MakeTalk()
    {
        return std::make_unique<TalkWindow>(
            TalkServices{words, world.state().CurrentSystem, world.rec().registry, world.rec().log,
                         world.ui},
            [this](const std::string& sentence) { handedOver.push_back(sentence); }, flags);
    }

    void Say(TalkWindow& window, const QString& text)
    {
        QLineEdit* word = Child<QLineEdit>(window, "teWord");
        word->setText(text);
        QTest::keyClick(word, Qt::Key_Return);
    }

    test::RecorderWorld world;
    WordList words{*world.store};
    OpenWindowFlags flags;
    std::vector<std::string> handedOver;
};

TEST_F(CompanionWindowsTest, TalkAppendsEachAnswerAsALine)
{
    auto window = MakeTalk();
    EXPECT_TRUE(flags.Get(WindowFlag::Talk));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ピヨとお話し"));
    QPlainTextEdit* messages = Child<QPlainTextEdit>(*window, "teMSG");
    EXPECT_TRUE(messages->isReadOnly());
    EXPECT_EQ(window->Conversation(), QStringLiteral("なにかご用ですか？\n"));

    // The caret is moved to the end first, wherever the user left it.
    QTextCursor caret = messages->textCursor();
    caret.movePosition(QTextCursor::Start);
    messages->setTextCursor(caret);
    Say(*window, QStringLiteral("おはよう"));
    EXPECT_TRUE(Child<QLineEdit>(*window, "teWord")->text().isEmpty());
    Say(*window, QStringLiteral("   "));
    Say(*window, QStringLiteral("私の調子"));
    Say(*window, QStringLiteral("天気"));
    EXPECT_EQ(window->Conversation(),
              QStringLiteral("なにかご用ですか？\nおはようございます。\n\nわたしは外の世界のこと"
                             "はわからないんです・・・・・。\n"));
    // The blank line stays in the box, as typed.
    EXPECT_TRUE(world.ui.pointerStack.empty());

    window.reset();
    EXPECT_FALSE(flags.Get(WindowFlag::Talk));
}

TEST_F(CompanionWindowsTest, JapaneseTypedThroughAnInputMethodIsAnswered)
{
    SaveSetting(*world.store, WordList::kSection, "好きな色は", "青です");
    auto window = MakeTalk();
    QLineEdit* word = Child<QLineEdit>(*window, "teWord");
    Commit(*word, QStringLiteral("好きな色は"));
    QTest::keyClick(word, Qt::Key_Return);
    EXPECT_TRUE(window->Conversation().endsWith(QStringLiteral("青です\n")));
}

TEST_F(CompanionWindowsTest, TheEditorListsAddsAndDeletes)
{
    SaveSetting(*world.store, WordList::kSection, "ねこ", "にゃー");
    SaveSetting(*world.store, WordList::kSection, "Hello", "やあ");
    WordListWindow window(*world.store, world.ui, flags);
    window.show();
    EXPECT_TRUE(flags.Get(WindowFlag::PiyoEdit));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("「ピヨ」 カスタマイズ"));
    QListWidget* list = Child<QListWidget>(window, "lstTalk");
    QLineEdit* talk = Child<QLineEdit>(window, "teTalk");
    QLineEdit* answer = Child<QLineEdit>(window, "teReturn");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Hello"));

    list->setCurrentRow(1);
    EXPECT_EQ(talk->text(), QStringLiteral("ねこ"));
    EXPECT_EQ(answer->text(), QStringLiteral("にゃー"));

    // Enter in the sentence box goes on to the answer; Enter there stores the pair.
    talk->setFocus();
    talk->setText(QStringLiteral(" hello "));
    QTest::keyClick(talk, Qt::Key_Return);
    EXPECT_TRUE(answer->hasFocus() || QApplication::focusWidget() == nullptr);
    answer->setText(QStringLiteral("こんにちは"));
    QTest::keyClick(answer, Qt::Key_Return);
    EXPECT_EQ(list->count(), 2); // "Hello" is the same row to the store
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(talk->text(), QStringLiteral("Hello"));
    EXPECT_EQ(world.store->GetValue(WordList::kSection, "Hello", {}).value(), "こんにちは");

    talk->setText(QStringLiteral("いぬ"));
    answer->setText(QStringLiteral("わん"));
    Child<QPushButton>(window, "comAdd")->click();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("いぬ"));
    EXPECT_EQ(list->currentRow(), 1);

    world.ui.boxAnswers = {MsgAnswer::No};
    Child<QPushButton>(window, "comDelete")->click();
    EXPECT_EQ(list->count(), 3);
    world.ui.boxAnswers = {MsgAnswer::Yes};
    Child<QPushButton>(window, "comDelete")->click();
    ASSERT_EQ(world.ui.boxes.size(), 2u);
    EXPECT_EQ(world.ui.boxes[1].text, "削除してよろしいですか？");
    EXPECT_EQ(world.ui.boxes[1].owner, "fPiyoEdit");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(talk->text(), QStringLiteral("Hello"));
    EXPECT_EQ(answer->text(), QStringLiteral("こんにちは"));
    EXPECT_EQ(SettingKeys(*world.store, WordList::kSection),
              (std::vector<std::string>{"ねこ", "Hello"}));

    for (int i = 0; i < 2; ++i) {
        world.ui.boxAnswers = {MsgAnswer::Yes};
        Child<QPushButton>(window, "comDelete")->click();
    }
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(talk->text().isEmpty());
    EXPECT_TRUE(answer->text().isEmpty());
}

TEST_F(CompanionWindowsTest, AnUnknownSentenceReachesTheEditorUntrimmed)
{
    WordListWindow editor(*world.store, world.ui, flags);
    world.state().CurrentSystem.MSGAI = true;
    auto talk = std::make_unique<TalkWindow>(
        TalkServices{words, world.state().CurrentSystem, world.rec().registry, world.rec().log,
                     world.ui},
        [&editor](const std::string& sentence) {
            editor.SetSentence(QString::fromStdString(sentence));
        },
        flags);
    Say(*talk, QStringLiteral(" 知らない "));
    EXPECT_EQ(Child<QLineEdit>(editor, "teTalk")->text(), QStringLiteral(" 知らない "));
    EXPECT_TRUE(talk->Conversation().endsWith(QStringLiteral("私ちゃんと覚えたかしら。\n")));
}

TEST_F(CompanionWindowsTest, ASystemWindowPutsBothAwayAndBringsThemBack)
{
    SaveSetting(*world.store, WordList::kSection, "あ", "1");
    SaveSetting(*world.store, WordList::kSection, "い", "2");
    WindowCoordinator windows(world.ui);
    ToolWindows tools(world.rec(), world.ui, windows);
    TalkWindow* talk = tools.ShowTalkWindow();
    Say(*talk, QStringLiteral("こんばんは"));
    WordListWindow* editor = tools.ShowWordListWindow();
    Child<QListWidget>(*editor, "lstTalk")->setCurrentRow(1);
    Child<QLineEdit>(*editor, "teReturn")->setText(QStringLiteral("書きかけ"));
    EXPECT_EQ(tools.ShowTalkWindow(), talk); // one window each

    world.ui.messages.clear();
    windows.Flags().Set(WindowFlag::Setup, true);
    windows.ToggleGeneralWindows();
    EXPECT_FALSE(windows.Flags().Get(WindowFlag::Talk));
    EXPECT_FALSE(windows.Flags().Get(WindowFlag::PiyoEdit));
    EXPECT_TRUE(test::HasLine(world.ui.messages, "ピヨとの会話を閉じさせていただきました。"));
    EXPECT_TRUE(test::HasLine(world.ui.messages, "会話編集を閉じさせていただきました。"));

    windows.Flags().Set(WindowFlag::Setup, false);
    windows.ToggleGeneralWindows();
    ASSERT_TRUE(windows.Flags().Get(WindowFlag::Talk));
    ASSERT_TRUE(windows.Flags().Get(WindowFlag::PiyoEdit));
    talk = tools.ShowTalkWindow();
    EXPECT_EQ(talk->Conversation(), QStringLiteral("なにかご用ですか？\nこんばんは。\n"));
    editor = tools.ShowWordListWindow();
    EXPECT_EQ(Child<QListWidget>(*editor, "lstTalk")->currentRow(), 1);
    EXPECT_EQ(Child<QLineEdit>(*editor, "teTalk")->text(), QStringLiteral("い"));
    EXPECT_EQ(Child<QLineEdit>(*editor, "teReturn")->text(), QStringLiteral("書きかけ"));
}

TEST_F(CompanionWindowsTest, Screenshot)
{
    const char* folder = std::getenv("KALVORA_SHOTS");
    if (folder == nullptr || *folder == '\0')
        GTEST_SKIP() << "KALVORA_SHOTS not set";
    const QString shots = QString::fromLocal8Bit(folder);
    QDir().mkpath(shots);

    SaveSetting(*world.store, WordList::kSection, "好きな色は", "青です");
    SaveSetting(*world.store, WordList::kSection, "おやすみ", "おやすみなさい。よい夢を。");
    auto talk = MakeTalk();
    talk->show();
    Say(*talk, QStringLiteral("こんにちは"));
    Say(*talk, QStringLiteral("調子はどう？"));
    Say(*talk, QStringLiteral("好きな色は"));
    QTest::qWait(300);
    EXPECT_TRUE(talk->grab().save(shots + QStringLiteral("/talk.png")));

    WordListWindow editor(*world.store, world.ui, flags);
    editor.show();
    Child<QListWidget>(editor, "lstTalk")->setCurrentRow(1);
    QTest::qWait(300);
    EXPECT_TRUE(editor.grab().save(shots + QStringLiteral("/piyoedit.png")));
}

} // namespace
} // namespace kalvora
