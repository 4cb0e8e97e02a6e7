#include "forms/diary/DiaryWindow.h"
#include "support/FakeClock.h"
#include "support/RecordingUi.h"
#include "support/StoreFixture.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kalvora {
namespace {

const std::string kSection = "Personal\\taro\\Diaries";

template <typename T> T* Child(QWidget& window, const char* name)
{
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

void Commit(QWidget& widget, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(&widget, &event);
}

class DiaryWindowTest : public ::testing::Test {
protected:
    std::unique_ptr<DiaryWindow> Open(std::int32_t startYear = 2025)
    {
        auto window =
            std::make_unique<DiaryWindow>(DiaryBook(*store, kSection), clock, startYear, ui);
        window->show();
        return window;
    }
    std::string Stored(const std::string& key)
    {
        return store->GetValue(kSection, key, "(none)").value();
    }

    test::TempFolder home;
    std::unique_ptr<SqliteSettingsStore> store = test::OpenStore(home / "Registry.db");
    test::FakeClock clock{{2026, 5, 17, 10, 0, 0}};
    test::RecordingUi ui;
};

TEST(DiaryBoxText, LineBreaksAreCrLfInTheStoreAndNothingElseChanges)
{
    EXPECT_EQ(DiaryTextFromBox(QStringLiteral("  a\n\n b \n")), "  a\r\n\r\n b \r\n");
    EXPECT_EQ(DiaryTextFromBox(QString(QChar::ParagraphSeparator)), "\r\n");
    EXPECT_EQ(DiaryTextFromBox(QString(QChar::LineSeparator)), "\r\n");
    EXPECT_EQ(DiaryTextFromBox(QStringLiteral("\u00a0\t")), "\u00a0\t");
    EXPECT_EQ(DiaryTextForBox("a\r\nb\r\n"), QStringLiteral("a\nb\n"));
}

TEST_F(DiaryWindowTest, OpensOnToday)
{
    test::SaveSetting(*store, kSection, "20260517", "一行目\r\n二行目");
    auto window = Open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("日記をつける"));
    EXPECT_EQ(Child<QComboBox>(*window, "cmDate_0")->currentText(), QStringLiteral("2026"));
    EXPECT_EQ(Child<QComboBox>(*window, "cmDate_1")->currentText(), QStringLiteral("05"));
    EXPECT_EQ(Child<QComboBox>(*window, "cmDate_2")->currentText(), QStringLiteral("17---!!"));
    EXPECT_EQ(Child<QPlainTextEdit>(*window, "teDiary")->toPlainText(),
              QStringLiteral("一行目\n二行目"));
}

TEST_F(DiaryWindowTest, TypingKeepsTheCaretAndSavesEachKey)
{
    auto window = Open();
    QPlainTextEdit* text = Child<QPlainTextEdit>(*window, "teDiary");
    QComboBox* day = Child<QComboBox>(*window, "cmDate_2");
    EXPECT_EQ(day->currentText(), QStringLiteral("17---..."));
    QTest::keyClicks(text, QStringLiteral("ab"));
    EXPECT_EQ(Stored("20260517"), "ab");
    EXPECT_EQ(day->currentText(), QStringLiteral("17---!!"));
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral(" c "));
    EXPECT_EQ(Stored("20260517"), "ab\r\n c");
    QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(Stored("20260517"), "ab\r\n c \r\n");
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("ab\n c "));
    Commit(*text, QStringLiteral("日記"));
    EXPECT_EQ(Stored("20260517"), "ab\r\n c 日記");

    text->selectAll();
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(Stored("20260517"), "(none)");
    EXPECT_EQ(day->currentText(), QStringLiteral("17---..."));
    QTest::keyClicks(text, QStringLiteral(" "));
    EXPECT_TRUE(text->toPlainText().isEmpty());
}

TEST_F(DiaryWindowTest, ChoosingAnotherDayShowsItsText)
{
    test::SaveSetting(*store, kSection, "20250228", "去年");
    clock.SetNow({2028, 2, 29, 8, 0, 0});
    auto window = Open(2025);
    QComboBox* year = Child<QComboBox>(*window, "cmDate_0");
    QComboBox* month = Child<QComboBox>(*window, "cmDate_1");
    QComboBox* day = Child<QComboBox>(*window, "cmDate_2");
    year->setCurrentIndex(0);
    emit year->activated(0);
    month->setCurrentIndex(1);
    emit month->activated(1);
    EXPECT_EQ(day->count(), 28);
    EXPECT_EQ(day->currentText(), QStringLiteral("28---!!"));
    EXPECT_EQ(Child<QPlainTextEdit>(*window, "teDiary")->toPlainText(), QStringLiteral("去年"));
}

TEST_F(DiaryWindowTest, TheYearBoxTakesFourDigits)
{
    auto window = Open();
    QComboBox* year = Child<QComboBox>(*window, "cmDate_0");
    QLineEdit* edit = year->lineEdit();
    edit->setFocus();
    edit->deselect();
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace); // four digits, nothing selected
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(edit->text(), QStringLiteral("2026"));
    edit->home(false);
    // On X11 Delete carries the text "\x7f"; it is no character and is not counted.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
    QApplication::sendEvent(edit, &del);
    EXPECT_EQ(edit->text(), QStringLiteral("026"));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("1999"));
    EXPECT_EQ(edit->text(), QStringLiteral("1999"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(year->currentText(), QStringLiteral("1999"));
    EXPECT_EQ(Child<QComboBox>(*window, "cmDate_1")->currentText(), QStringLiteral("01"));
    EXPECT_EQ(year->count(), 3);
}

// Keys as a keyboard sends them: to the focus widget, which is the combo box, not its line edit.
TEST_F(DiaryWindowTest, TheYearBoxAnswersRealKeys)
{
    auto window = Open(2026); // the list holds the current year alone
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QComboBox* year = Child<QComboBox>(*window, "cmDate_0");
    year->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), year);
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    };
    year->lineEdit()->end(false);
    key(Qt::Key_Backspace); // four digits, nothing selected
    key(Qt::Key_X);
    EXPECT_EQ(year->lineEdit()->text(), QStringLiteral("2026"));

    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2024"));
    key(Qt::Key_Return);
    EXPECT_EQ(year->currentText(), QStringLiteral("2024"));
    EXPECT_EQ(year->count(), 2);
    EXPECT_EQ(Child<QComboBox>(*window, "cmDate_1")->currentText(), QStringLiteral("01"));

    // Leaving on an earlier year than the one selected: it goes in before it and is chosen.
    year->setFocus();
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2020"));
    key(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), year);
    EXPECT_EQ(year->currentText(), QStringLiteral("2020"));
    EXPECT_EQ(year->count(), 3);
    EXPECT_EQ(year->itemText(0), QStringLiteral("2020"));
    Commit(*Child<QPlainTextEdit>(*window, "teDiary"), QStringLiteral("昔"));
    EXPECT_EQ(Stored("20200101"), "昔");
}

TEST_F(DiaryWindowTest, DeleteAsksFirst)
{
    test::SaveSetting(*store, kSection, "20260517", "消す");
    auto window = Open();
    ui.boxAnswers = {MsgAnswer::No};
    Child<QPushButton>(*window, "comDelete")->click();
    EXPECT_EQ(Stored("20260517"), "消す");
    ui.boxAnswers = {MsgAnswer::Yes};
    Child<QPushButton>(*window, "comDelete")->click();
    EXPECT_EQ(Stored("20260517"), "(none)");
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, "日記を捨ててよろしいですか？");
    EXPECT_EQ(ui.boxes[0].owner, "fDiary");
    EXPECT_EQ(Child<QComboBox>(*window, "cmDate_2")->currentText(), QStringLiteral("17---..."));
}

TEST_F(DiaryWindowTest, Screenshot)
{
    const char* folder = std::getenv("KALVORA_SHOTS");
    if (folder == nullptr || *folder == '\0')
        GTEST_SKIP() << "KALVORA_SHOTS not set";
    const QString shots = QString::fromLocal8Bit(folder);
    QDir().mkpath(shots);
    test::SaveSetting(*store, kSection, "20260503", "連休");
    test::SaveSetting(*store, kSection, "20260517",
                      "今日はピヨと話した。\r\n日記も毎日つけることにした。");
    auto window = Open();
    QTest::qWait(300);
    EXPECT_TRUE(window->grab().save(shots + QStringLiteral("/diary.png")));
    Child<QComboBox>(*window, "cmDate_2")->showPopup();
    QTest::qWait(300);
    EXPECT_TRUE(window->screen()->grabWindow(0).save(shots + QStringLiteral("/diary-days.png")));
}

} // namespace
} // namespace kalvora
