#pragma once

#include "base/ProgramTitle.h"

#include <optional>
#include <string>

namespace kalvora {

// Styles of the owned message box: one button set, plus an icon and flags, added together.
namespace MsgStyle {
inline constexpr int OkOnly = 0;
inline constexpr int OkCancel = 1;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
inline constexpr int DefaultButton2 = 256;
inline constexpr int SystemModal = 4096;

inline constexpr int ButtonMask = 0x0F;
inline constexpr int IconMask = 0xF0;
} // namespace MsgStyle

// The button a message box was closed with.
namespace MsgAnswer {
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
} // namespace MsgAnswer

inline constexpr int kPointerDefault = 0;
inline constexpr int kPointerHourglass = 11;

// Everything the logic needs to tell or ask the user. Windows implement it; tests record it.
// An owner is the objectName of the asking window ("fMain", "fSysEdit", ...).
class Ui {
public:
    virtual ~Ui() = default;

    // Appends one line to the message window; no text appends an empty line. closeMs defaults
    // to CloseMSGTime seconds; 0 keeps the window until the user closes it.
    virtual void ShowMessage(const std::optional<std::string>& text = std::nullopt,
                             std::optional<int> closeMs = std::nullopt) = 0;

    virtual int MessageBox(const std::string& owner, const std::string& text,
                           int style = MsgStyle::OkOnly,
                           const std::string& title = kProgramTitle) = 0;

    virtual void ShowProgress(const std::string& owner, const std::string& title,
                              bool closeFirst = true) = 0;
    virtual void BeginStage(const std::string& text) = 0;
    virtual void SetStageText(const std::string& text) = 0;
    virtual void SetProgress(std::optional<int> value = std::nullopt,
                             std::optional<int> min = std::nullopt,
                             std::optional<int> max = std::nullopt) = 0;
    virtual void EndStage() = 0;
    virtual void CloseProgress() = 0;

    virtual std::string AskText(const std::string& owner, const std::string& prompt,
                                const std::string& defaultText = {},
                                const std::string& cancelValue = {}) = 0;

    virtual void PushPointer(int pointer = kPointerHourglass) = 0;
    virtual void PopPointer() = 0;
    virtual void ResetPointer() = 0;
};

} // namespace kalvora
