#pragma once

#include "companion/TalkEngine.h"

#include <QWidget>

#include <memory>

namespace Ui {
class fTalk;
} // namespace Ui

namespace kalvora {

struct OpenWindowFlags;

// fTalk: one line to ピヨ, its answers below. A new window starts outside the control
// conversation.
class TalkWindow : public QWidget {
    Q_OBJECT

public:
    TalkWindow(const TalkServices& services, TalkEngine::OpenEditor openEditor,
               OpenWindowFlags& flags, QWidget* parent = nullptr);
    ~TalkWindow() override;

    // The conversation so far, as the coordinator saves and restores it.
    QString Conversation() const;
    void SetConversation(const QString& text);

private:
    void Enter();

    std::unique_ptr<::Ui::fTalk> m_ui;
    TalkEngine m_engine;
    OpenWindowFlags& m_flags;
};

} // namespace kalvora
