#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class QKeyEvent;
class QLineEdit;
class QScrollBar;

namespace Ui {
class fPassWord;
} // namespace Ui

namespace kalvora {

class Ui;
struct OpenWindowFlags;
struct RunState;

// fPassWord: a number entered as two halves of four digits, each a text box with a scroll bar
// that always agree. In lock mode 決定 unlocks on the current user's password; in input mode
// (tagged) it only hands the number back. It never shows a stored password.
class PasswordWindow : public QDialog {
    Q_OBJECT

public:
    static constexpr std::int32_t kMaxHalf = 9999;

    // Lock mode. Sets the window's open flag, which closing clears.
    PasswordWindow(RunState& state, Ui& ui, OpenWindowFlags& flags, QWidget* owner = nullptr);
    // Input mode: both halves start empty, never with a password of the caller.
    explicit PasswordWindow(QWidget* owner);
    ~PasswordWindow() override;

    static QString InputTag() { return QStringLiteral("Created by Tesserin"); }
    QString Tag() const { return m_tag; }
    bool IsInputMode() const { return !m_tag.trimmed().isEmpty(); }

    void SetPrompt(const QString& prompt);

    // First half × 10000 + second half; an empty half counts as zero.
    std::int32_t EnteredNumber() const;
    // Input mode: the number confirmed with 決定, nullopt while there is none.
    std::optional<std::int32_t> Result() const { return m_result; }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Setup();
    void TextChanged(std::size_t half);
    void BarChanged(std::size_t half, int value);
    bool FilterKey(std::size_t half, const QKeyEvent& key);
    void Enter();
    void ClearFlag();

    std::unique_ptr<::Ui::fPassWord> m_ui;
    std::array<QLineEdit*, 2> m_texts{};
    std::array<QScrollBar*, 2> m_bars{};
    RunState* m_state = nullptr;
    Ui* m_messages = nullptr;
    OpenWindowFlags* m_flags = nullptr;
    QString m_tag;
    std::optional<std::int32_t> m_result;
};

// The tray's "パスワード" while locked: the lock-mode window at its place, not modal; an open
// one is brought forward. It deletes itself when closed.
PasswordWindow* ShowPasswordLock(RunState& state, Ui& ui, OpenWindowFlags& flags);

// Input mode, modal, centred over the owner a little above the middle. The number confirmed
// with 決定, or nullopt when the window was closed any other way.
std::optional<std::int32_t> AskPasswordNumber(QWidget* owner, const QString& prompt = {});

} // namespace kalvora
