#pragma once

#include "runtime/Ui.h"
#include "shell/Journal.h"
#include "shell/MessageWindow.h"
#include "shell/ProgressWindow.h"

#include <QObject>
#include <QPointer>

#include <cstddef>
#include <functional>
#include <vector>

class QDialog;

namespace kalvora {

struct OpenWindowFlags;

// The windows behind the logic's Ui: the message window, the progress window, the input box,
// the owned message box and the pointer stack. Owners are found by objectName in the registry;
// an unknown owner means no owner.
class QtUi : public QObject, public Ui {
    Q_OBJECT

public:
    // Receives each message box and input box once it is up, and must close it. Lets tests and
    // scripted runs answer without a person.
    using ModalHook = std::function<void(QDialog&)>;

    QtUi(OpenWindowFlags& flags, SystemSource system,
         JournalSink journal = StandardOutputJournal());
    ~QtUi() override;

    void ShowMessage(const std::optional<std::string>& text = std::nullopt,
                     std::optional<int> closeMs = std::nullopt) override;

    int MessageBox(const std::string& owner, const std::string& text, int style = MsgStyle::OkOnly,
                   const std::string& title = kProgramTitle) override;

    void ShowProgress(const std::string& owner, const std::string& title,
                      bool closeFirst = true) override;
    void BeginStage(const std::string& text) override;
    void SetStageText(const std::string& text) override;
    void SetProgress(std::optional<int> value = std::nullopt, std::optional<int> min = std::nullopt,
                     std::optional<int> max = std::nullopt) override;
    void EndStage() override;
    void CloseProgress() override;

    std::string AskText(const std::string& owner, const std::string& prompt,
                        const std::string& defaultText = {},
                        const std::string& cancelValue = {}) override;

    void PushPointer(int pointer = kPointerHourglass) override;
    void PopPointer() override;
    void ResetPointer() override;

    void SetModalHook(ModalHook hook) { m_modalHook = std::move(hook); }

    // The session is ending and nobody can wait for an answer: the open message and input boxes
    // close as Esc closes them, and every later one answers so at once without showing.
    void EndAsking();

    // The open message window, null when there is none.
    MessageWindow* Messages() const { return m_message; }
    // Keeps the event loop running until the message window is gone, at most timeoutMs when it
    // is not negative. True when it is gone.
    bool WaitMessageClosed(int timeoutMs = -1);

    const ProgressStages& Progress() const { return m_progress; }

    int CurrentPointer() const { return m_pointer; }
    std::size_t PointerDepth() const { return m_pointerStack.size(); }

signals:
    void MessageWindowClosed();

private:
    void MessageClosed();
    void RunModal(QDialog& dialog);
    void ApplyPointer(int pointer);

    OpenWindowFlags& m_flags;
    SystemSource m_system;
    JournalSink m_journal;
    ModalHook m_modalHook;
    std::vector<QPointer<QDialog>> m_openModals;
    bool m_askingEnded = false;

    QPointer<MessageWindow> m_message;
    ProgressStages m_progress;

    std::vector<int> m_pointerStack;
    int m_pointer = kPointerDefault;
    bool m_overrideCursorSet = false;
};

} // namespace kalvora
