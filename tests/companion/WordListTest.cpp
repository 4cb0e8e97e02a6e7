#include "companion/WordList.h"
#include "support/StoreFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace kalvora;
using namespace kalvora::test;

namespace {

using Items = std::vector<std::string>;

class WordListEditorTest : public ::testing::Test {
protected:
    void Save(const std::string& sentence, const std::string& answer)
    {
        SaveSetting(*store, WordList::kSection, sentence, answer);
    }
    std::string Stored(const std::string& sentence)
    {
        return store->GetValue(WordList::kSection, sentence, "(none)").value();
    }

    TempFolder home;
    std::unique_ptr<SqliteSettingsStore> store = OpenStore(home / "Registry.db");
    WordListEditor editor{*store};
};

TEST_F(WordListEditorTest, OpensSortedAndEmptyWithoutASection)
{
    ASSERT_TRUE(editor.Open());
    EXPECT_TRUE(editor.Items().empty());
    Save("ねこ", "にゃー");
    Save("beta", "2");
    Save("Alpha", "1");
    Save("いぬ", "わん");
    ASSERT_TRUE(editor.Open());
    EXPECT_EQ(editor.Items(), (Items{"Alpha", "beta", "いぬ", "ねこ"}));
    EXPECT_EQ(editor.Selected(), -1);
}

TEST_F(WordListEditorTest, ClickFillsBothBoxes)
{
    Save("ねこ", "にゃー");
    ASSERT_TRUE(editor.Open());
    auto boxes = editor.Click(0);
    ASSERT_TRUE(boxes);
    EXPECT_EQ(boxes->sentence, "ねこ");
    EXPECT_EQ(boxes->answer, "にゃー");
    EXPECT_EQ(editor.Selected(), 0);
}

TEST_F(WordListEditorTest, AddTrimsStoresAndSelects)
{
    ASSERT_TRUE(editor.Open());
    EXPECT_EQ(editor.Add("  ねこ ", " にゃー  ").value(), 0);
    EXPECT_EQ(Stored("ねこ"), "にゃー");
    EXPECT_EQ(editor.Add("いぬ", "わん").value(), 0);
    EXPECT_EQ(editor.Items(), (Items{"いぬ", "ねこ"}));
    // A second answer for a sentence replaces the first and adds no item.
    EXPECT_EQ(editor.Add("ねこ ", "みゃー").value(), 1);
    EXPECT_EQ(editor.Items(), (Items{"いぬ", "ねこ"}));
    EXPECT_EQ(Stored("ねこ"), "みゃー");
    // Blank boxes store nothing; full-width spaces are not blanks.
    EXPECT_EQ(editor.Add("   ", "x").value(), std::nullopt);
    EXPECT_EQ(editor.Add("x", "  ").value(), std::nullopt);
    EXPECT_EQ(editor.Add("", "").value(), std::nullopt);
    EXPECT_EQ(editor.Items().size(), 2u);
    EXPECT_EQ(editor.Add("　", "全角").value(), 0);
}

TEST_F(WordListEditorTest, SentencesDifferingInAsciiCaseAreOneItem)
{
    Save("Hello", "やあ");
    ASSERT_TRUE(editor.Open());
    EXPECT_EQ(editor.Add("hello", "こんにちは").value(), 0);
    EXPECT_EQ(editor.Items(), (Items{"Hello"}));
    EXPECT_EQ(Stored("Hello"), "こんにちは");
    editor.Select(0);
    ASSERT_TRUE(editor.DeleteSelected());
    EXPECT_TRUE(editor.Items().empty());
    EXPECT_TRUE(SettingKeys(*store, WordList::kSection).empty());
    // Full-width letters are different sentences, to the store as to the list.
    Save("ＡＢ", "1");
    Save("ａｂ", "2");
    ASSERT_TRUE(editor.Open());
    EXPECT_EQ(editor.Items().size(), 2u);
}

TEST_F(WordListEditorTest, DeleteSelectsTheFirstItemOrClearsTheBoxes)
{
    Save("あ", "1");
    Save("い", "2");
    Save("う", "3");
    ASSERT_TRUE(editor.Open());
    EXPECT_EQ(editor.DeleteSelected().value(), std::nullopt); // nothing selected

    editor.Select(1);
    auto boxes = editor.DeleteSelected().value();
    ASSERT_TRUE(boxes);
    EXPECT_EQ(boxes->sentence, "あ");
    EXPECT_EQ(boxes->answer, "1");
    EXPECT_EQ(editor.Selected(), 0);
    EXPECT_EQ(editor.Items(), (Items{"あ", "う"}));
    EXPECT_EQ(SettingKeys(*store, WordList::kSection), (Items{"あ", "う"}));

    editor.DeleteSelected();
    boxes = editor.DeleteSelected().value();
    ASSERT_TRUE(boxes);
    EXPECT_EQ(boxes->sentence, "");
    EXPECT_EQ(boxes->answer, "");
    EXPECT_EQ(editor.Selected(), -1);
    EXPECT_TRUE(SettingKeys(*store, WordList::kSection).empty());
}

TEST(SortedItems, FindsByTrimmedTextWithoutAsciiCase)
{
    SortedItems items;
    items.Assign({"b", "A", "c"});
    EXPECT_EQ(items.Items(), (Items{"A", "b", "c"}));
    EXPECT_EQ(items.Find(" a "), 0);
    EXPECT_EQ(items.Find("B"), 1);
    EXPECT_EQ(items.Find("d"), -1);
    EXPECT_EQ(items.Add("C"), 2);
    EXPECT_EQ(items.Add("aa"), 1);
    EXPECT_EQ(items.Items(), (Items{"A", "aa", "b", "c"}));
}

} // namespace
