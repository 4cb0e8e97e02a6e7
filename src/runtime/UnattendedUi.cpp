#include "runtime/UnattendedUi.h"

namespace kalvora {

int UnattendedUi::DefaultAnswer(int style)
{
    const bool second = (style & MsgStyle::DefaultButton2) != 0;
    switch (style & MsgStyle::ButtonMask) {
    case MsgStyle::YesNo:
    case MsgStyle::YesNoCancel: return second ? MsgAnswer::No : MsgAnswer::Yes;
    case MsgStyle::OkCancel: return second ? MsgAnswer::Cancel : MsgAnswer::Ok;
    default: return MsgAnswer::Ok;
    }
}

int UnattendedUi::MessageBox(const std::string&, const std::string& text, int style,
                             const std::string& title)
{
    const int answer = DefaultAnswer(style);
    const char* word = answer == MsgAnswer::Yes      ? "はい"
                       : answer == MsgAnswer::No     ? "いいえ"
                       : answer == MsgAnswer::Cancel ? "キャンセル"
                                                     : "OK";
    m_inner.ShowMessage();
    m_inner.ShowMessage("[" + title + "] " + text);
    m_inner.ShowMessage(std::string("(画面がないため「") + word + "」として進めます。)");
    return answer;
}

std::string UnattendedUi::AskText(const std::string&, const std::string& prompt, const std::string&,
                                  const std::string& cancelValue)
{
    m_inner.ShowMessage(prompt);
    m_inner.ShowMessage("(画面がないため入力を取り消しました。)");
    return cancelValue;
}

} // namespace kalvora
