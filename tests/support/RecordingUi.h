#pragma once

#include "runtime/Ui.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kalvora::test {

// Records every call as a line of text, so tests assert on exactly what the user was told.
// Message boxes and text input answer from queues (OK / Yes and the cancel value by default).
class RecordingUi : public Ui {
public:
    struct Box {
        std::string owner, text, title;
        int style = 0;
    };

    std::vector<std::string> messages; // every ShowMessage line, "" for an empty one
    std::vector<Box> boxes;
    std::vector<std::string> calls; // every call, in order, as text
    std::deque<int> boxAnswers;
    std::function<void()> whileBoxIsOpen; // the user's doing while a box waits, e.g. time passing
    std::deque<std::string> textAnswers;
    std::vector<int> pointerStack;
    int pointer = kPointerDefault;

    void ShowMessage(const std::optional<std::string>& text, std::optional<int> closeMs) override;
    int MessageBox(const std::string& owner, const std::string& text, int style,
                   const std::string& title) override;
    void ShowProgress(const std::string& owner, const std::string& title, bool closeFirst) override;
    void BeginStage(const std::string& text) override;
    void SetStageText(const std::string& text) override;
    void SetProgress(std::optional<int> value, std::optional<int> min,
                     std::optional<int> max) override;
    void EndStage() override;
    void CloseProgress() override;
    std::string AskText(const std::string& owner, const std::string& prompt,
                        const std::string& defaultText, const std::string& cancelValue) override;
    void PushPointer(int pointerCode) override;
    void PopPointer() override;
    void ResetPointer() override;
};

// Whether `line` is one of the lines, whole.
bool HasLine(const std::vector<std::string>& lines, const std::string& line);

} // namespace kalvora::test
