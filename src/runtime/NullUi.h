#pragma once

#include "runtime/UnattendedUi.h"

namespace kalvora {

// Shows nothing and answers every question with its default button: for benchmarks, fuzzing
// and other runs where the user interface is beside the point. Counts what it was asked.
class NullUi final : public Ui {
public:
    void ShowMessage(const std::optional<std::string>&, std::optional<int>) override { ++lines; }
    int MessageBox(const std::string&, const std::string&, int style, const std::string&) override
    {
        ++boxes;
        return UnattendedUi::DefaultAnswer(style);
    }
    void ShowProgress(const std::string&, const std::string&, bool) override {}
    void BeginStage(const std::string&) override {}
    void SetStageText(const std::string&) override {}
    void SetProgress(std::optional<int>, std::optional<int>, std::optional<int>) override {}
    void EndStage() override {}
    void CloseProgress() override {}
    std::string AskText(const std::string&, const std::string&, const std::string&,
                        const std::string& cancelValue) override
    {
        return cancelValue;
    }
    void PushPointer(int) override {}
    void PopPointer() override {}
    void ResetPointer() override {}

    int lines = 0;
    int boxes = 0;
};

} // namespace kalvora
