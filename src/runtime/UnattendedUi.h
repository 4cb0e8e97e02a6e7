#pragma once

#include "runtime/Ui.h"

namespace kalvora {

// For a run where nobody can answer (no display): questions are not put on screen, where
// they would wait for ever; each takes its default button and both the question and the
// answer taken go to the message window, so the journal shows them.
class UnattendedUi final : public Ui {
public:
    explicit UnattendedUi(Ui& inner) : m_inner(inner) {}

    void ShowMessage(const std::optional<std::string>& text, std::optional<int> closeMs) override
    {
        m_inner.ShowMessage(text, closeMs);
    }
    int MessageBox(const std::string& owner, const std::string& text, int style,
                   const std::string& title) override;
    void ShowProgress(const std::string& owner, const std::string& title, bool closeFirst) override
    {
        m_inner.ShowProgress(owner, title, closeFirst);
    }
    void BeginStage(const std::string& text) override { m_inner.BeginStage(text); }
    void SetStageText(const std::string& text) override { m_inner.SetStageText(text); }
    void SetProgress(std::optional<int> value, std::optional<int> min,
                     std::optional<int> max) override
    {
        m_inner.SetProgress(value, min, max);
    }
    void EndStage() override { m_inner.EndStage(); }
    void CloseProgress() override { m_inner.CloseProgress(); }
    std::string AskText(const std::string& owner, const std::string& prompt,
                        const std::string& defaultText, const std::string& cancelValue) override;
    void PushPointer(int pointer) override { m_inner.PushPointer(pointer); }
    void PopPointer() override { m_inner.PopPointer(); }
    void ResetPointer() override { m_inner.ResetPointer(); }

    // The button a message box of this style answers with by default.
    static int DefaultAnswer(int style);

private:
    Ui& m_inner;
};

} // namespace kalvora
