#include "support/RecordingUi.h"

#include <algorithm>

namespace kalvora::test {
namespace {

std::string Opt(std::optional<int> v)
{
    return v ? std::to_string(*v) : std::string("-");
}

} // namespace

void RecordingUi::ShowMessage(const std::optional<std::string>& text, std::optional<int> closeMs)
{
    messages.push_back(text.value_or(std::string()));
    calls.push_back("ShowMessage " + text.value_or(std::string()) +
                    (closeMs ? " @" + std::to_string(*closeMs) : ""));
}

int RecordingUi::MessageBox(const std::string& owner, const std::string& text, int style,
                            const std::string& title)
{
    boxes.push_back(Box{owner, text, title, style});
    calls.push_back("MessageBox " + owner + " " + std::to_string(style) + " " + text);
    if (whileBoxIsOpen)
        whileBoxIsOpen();
    if (!boxAnswers.empty()) {
        const int answer = boxAnswers.front();
        boxAnswers.pop_front();
        return answer;
    }
    const int buttons = style & MsgStyle::ButtonMask;
    return buttons == MsgStyle::YesNo || buttons == MsgStyle::YesNoCancel ? MsgAnswer::Yes
                                                                          : MsgAnswer::Ok;
}

void RecordingUi::ShowProgress(const std::string& owner, const std::string& title, bool closeFirst)
{
    calls.push_back("ShowProgress " + owner + " " + title + (closeFirst ? "" : " keep"));
}

void RecordingUi::BeginStage(const std::string& text)
{
    calls.push_back("BeginStage " + text);
}

void RecordingUi::SetStageText(const std::string& text)
{
    calls.push_back("SetStageText " + text);
}

void RecordingUi::SetProgress(std::optional<int> value, std::optional<int> min,
                              std::optional<int> max)
{
    calls.push_back("SetProgress " + Opt(value) + " " + Opt(min) + " " + Opt(max));
}

void RecordingUi::EndStage()
{
    calls.emplace_back("EndStage");
}

void RecordingUi::CloseProgress()
{
    calls.emplace_back("CloseProgress");
}

std::string RecordingUi::AskText(const std::string& owner, const std::string& prompt,
                                 const std::string& defaultText, const std::string& cancelValue)
{
    calls.push_back("AskText " + owner + " " + prompt + " [" + defaultText + "]");
    if (!textAnswers.empty()) {
        std::string answer = textAnswers.front();
        textAnswers.pop_front();
        return answer;
    }
    return cancelValue;
}

void RecordingUi::PushPointer(int pointerCode)
{
    pointerStack.push_back(pointer);
    pointer = pointerCode;
    calls.push_back("PushPointer " + std::to_string(pointerCode));
}

void RecordingUi::PopPointer()
{
    if (pointerStack.empty()) {
        pointer = kPointerDefault;
    } else {
        pointer = pointerStack.back();
        pointerStack.pop_back();
    }
    calls.emplace_back("PopPointer");
}

void RecordingUi::ResetPointer()
{
    pointerStack.clear();
    pointer = kPointerDefault;
    calls.emplace_back("ResetPointer");
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace kalvora::test
