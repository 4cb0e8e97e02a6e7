#include "runtime/OpenWindowFlags.h"
#include "shell/QtUi.h"
#include "shell/WindowRegistry.h"
#include "storage/SystemRecords.h"

#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace kalvora {
namespace {

class ModalWindowTest : public ::testing::Test {
protected:
    ModalWindowTest()
    {
        owner.setObjectName(QStringLiteral("fUserEdit"));
        owner.setGeometry(100, 80, 500, 400);
        WindowRegistry::Register(owner);
        owner.show();
    }

    OpenWindowFlags flags;
    SystemRecord system;
    QWidget owner;
    QtUi ui{flags, [this]() -> const SystemRecord& { return system; }, nullptr};
};

enum class Leave { Enter, Cancel, CloseBox, Escape };

void LeaveInputBox(QDialog& box, Leave how)
{
    switch (how) {
    case Leave::Enter: box.findChild<QPushButton*>(QStringLiteral("comEnter"))->click(); break;
    case Leave::Cancel: box.findChild<QPushButton*>(QStringLiteral("comCancel"))->click(); break;
    case Leave::CloseBox: box.close(); break;
    case Leave::Escape: QTest::keyClick(&box, Qt::Key_Escape); break;
    }
}

TEST_F(ModalWindowTest, AskTextAnswersTheTextOnlyForEnter)
{
    const std::pair<Leave, std::string> cases[] = {
        {Leave::Enter, "花子"},
        {Leave::Cancel, "-1"},
        {Leave::CloseBox, "-1"},
        {Leave::Escape, "-1"},
    };
    for (const auto& [how, expected] : cases) {
        QString shownDefault;
        ui.SetModalHook([&, how = how](QDialog& box) {
            auto* text = box.findChild<QLineEdit*>(QStringLiteral("teText"));
            shownDefault = text->text();
            text->setText(QStringLiteral("花子"));
            LeaveInputBox(box, how);
        });
        EXPECT_EQ(ui.AskText("fUserEdit", "新しい名前を入力してください。", "太郎", "-1"),
                  expected);
        EXPECT_EQ(shownDefault, QStringLiteral("太郎"));
    }
}

TEST_F(ModalWindowTest, InputBoxLooksAsDesignedAndSitsOverItsOwner)
{
    QString title, prompt, enter, cancel, labelFamily, textFamily;
    bool enterIsDefault = false, modal = false, plainPrompt = false;
    QRect frame;
    ui.SetModalHook([&](QDialog& box) {
        title = box.windowTitle();
        const auto* label = box.findChild<QLabel*>(QStringLiteral("Label"));
        prompt = label->text();
        plainPrompt = label->textFormat() == Qt::PlainText;
        labelFamily = QFontInfo(label->font()).family();
        textFamily =
            QFontInfo(box.findChild<QLineEdit*>(QStringLiteral("teText"))->font()).family();
        const auto* enterButton = box.findChild<QPushButton*>(QStringLiteral("comEnter"));
        enter = enterButton->text();
        enterIsDefault = enterButton->isDefault();
        cancel = box.findChild<QPushButton*>(QStringLiteral("comCancel"))->text();
        modal = box.isModal();
        frame = box.frameGeometry();
        box.reject();
    });
    EXPECT_EQ(ui.AskText("fUserEdit", "パスワードを入力してください。"), "");

    EXPECT_EQ(title, QStringLiteral("Customed Inputbox  for Kalvora"));
    EXPECT_EQ(prompt, QStringLiteral("パスワードを入力してください。"));
    EXPECT_TRUE(plainPrompt);
    EXPECT_EQ(enter, QStringLiteral("決定"));
    EXPECT_TRUE(enterIsDefault);
    EXPECT_EQ(cancel, QStringLiteral("ｷｬﾝｾﾙ"));
    EXPECT_EQ(labelFamily, QStringLiteral("IPAPGothic"));
    EXPECT_EQ(textFamily, QStringLiteral("IPAGothic"));
    EXPECT_TRUE(modal);
    // Over the owner, raised by a tenth of the owner's height.
    EXPECT_NEAR(frame.left(), 100 + (500 - frame.width()) / 2.0, 1.0);
    EXPECT_NEAR(frame.top(), 80 + (400 - frame.height() - 40) / 2.0, 1.0);
}

TEST_F(ModalWindowTest, MessageBoxButtonsAndAnswersFollowTheStyle)
{
    using B = QMessageBox::StandardButton;
    struct Case {
        int style;
        std::vector<B> buttons;
        B defaultButton;
        QMessageBox::Icon icon;
        std::optional<B> click; // none: Esc
        int answer;
    };
    const Case cases[] = {
        {MsgStyle::OkOnly, {B::Ok}, B::Ok, QMessageBox::NoIcon, B::Ok, MsgAnswer::Ok},
        {MsgStyle::OkOnly, {B::Ok}, B::Ok, QMessageBox::NoIcon, std::nullopt, MsgAnswer::Ok},
        {MsgStyle::OkCancel | MsgStyle::Exclamation,
         {B::Ok, B::Cancel},
         B::Ok,
         QMessageBox::Warning,
         B::Cancel,
         MsgAnswer::Cancel},
        {MsgStyle::YesNo | MsgStyle::Question | MsgStyle::DefaultButton2,
         {B::Yes, B::No},
         B::No,
         QMessageBox::Question,
         B::Yes,
         MsgAnswer::Yes},
        {MsgStyle::YesNo,
         {B::Yes, B::No},
         B::Yes,
         QMessageBox::NoIcon,
         std::nullopt,
         MsgAnswer::No},
        {MsgStyle::YesNoCancel | MsgStyle::Information,
         {B::Yes, B::No, B::Cancel},
         B::Yes,
         QMessageBox::Information,
         B::No,
         MsgAnswer::No},
        {MsgStyle::YesNoCancel | MsgStyle::Critical | MsgStyle::DefaultButton2,
         {B::Yes, B::No, B::Cancel},
         B::No,
         QMessageBox::Critical,
         std::nullopt,
         MsgAnswer::Cancel},
    };
    const std::map<B, QString> japanese{{B::Ok, QStringLiteral("OK")},
                                        {B::Cancel, QStringLiteral("キャンセル")},
                                        {B::Yes, QStringLiteral("はい(&Y)")},
                                        {B::No, QStringLiteral("いいえ(&N)")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        ui.SetModalHook([&](QDialog& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            EXPECT_EQ(box.windowTitle(), QStringLiteral("Kalvora"));
            EXPECT_EQ(box.text(), QStringLiteral("削除しますか？"));
            EXPECT_EQ(box.parentWidget(), &owner);
            EXPECT_EQ(box.icon(), c.icon);
            EXPECT_EQ(box.buttons().size(), static_cast<qsizetype>(c.buttons.size()));
            for (const B which : c.buttons) {
                ASSERT_NE(box.button(which), nullptr);
                EXPECT_EQ(box.button(which)->text(), japanese.at(which));
            }
            EXPECT_EQ(box.defaultButton(), box.button(c.defaultButton));
            if (c.click)
                box.button(*c.click)->click();
            else
                QTest::keyClick(&box, Qt::Key_Escape);
        });
        EXPECT_EQ(ui.MessageBox("fUserEdit", "削除しますか？", c.style), c.answer);
    }
}

TEST_F(ModalWindowTest, SystemModalBoxStaysOnTopWithItsOwnTitle)
{
    bool onTop = true, appModal = false, plain = false;
    QString title;
    QWidget* parent = &owner;
    ui.SetModalHook([&](QDialog& box) {
        plain = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->textFormat() ==
                Qt::PlainText;
        onTop = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        appModal = box.windowModality() == Qt::ApplicationModal;
        title = box.windowTitle();
        parent = box.parentWidget();
        box.reject();
    });
    ui.MessageBox("fNoSuchWindow", "グループ<b>開発</b>を削除します。", MsgStyle::OkOnly, "確認");
    EXPECT_TRUE(plain); // a name that looks like markup is shown as it is
    EXPECT_FALSE(onTop);
    EXPECT_TRUE(appModal);
    EXPECT_EQ(title, QStringLiteral("確認"));
    EXPECT_EQ(parent, nullptr); // an unknown owner is no owner

    ui.MessageBox("fUserEdit", "本文", MsgStyle::OkOnly | MsgStyle::SystemModal);
    EXPECT_TRUE(onTop);
    EXPECT_TRUE(appModal);
}

TEST_F(ModalWindowTest, OwnerClosedUnderAnOpenBoxGivesTheCancelAnswer)
{
    auto* doomed = new QWidget;
    doomed->setObjectName(QStringLiteral("fDayGraph"));
    WindowRegistry::Register(*doomed);
    doomed->show();
    ui.SetModalHook([](QDialog& box) { delete box.parentWidget(); });

    EXPECT_EQ(ui.MessageBox("fDayGraph", "続けますか？", MsgStyle::YesNo), MsgAnswer::No);

    doomed = new QWidget;
    doomed->setObjectName(QStringLiteral("fDayGraph"));
    WindowRegistry::Register(*doomed);
    doomed->show();
    EXPECT_EQ(ui.AskText("fDayGraph", "名前", "既定", "取消"), "取消");
}

} // namespace
} // namespace kalvora
