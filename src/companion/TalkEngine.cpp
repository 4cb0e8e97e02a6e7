#include "companion/TalkEngine.h"

#include "base/AsciiText.h"
#include "companion/ListItems.h"
#include "companion/WordList.h"
#include "runtime/Ui.h"
#include "storage/ErrorLog.h"
#include "storage/RegistryRecords.h"

namespace kalvora {
namespace {

// The keyword lists as they have always been stored: QUESTION and SHOW end without a comma, so
// "のかな" and "書" are never looked at.
constexpr const char* kQuestion = "何,なに,どう,のかな";
constexpr const char* kMorning = "おはよう,おはようございます,";
constexpr const char* kNoon = "こんにちは,";
constexpr const char* kEvening = "こんばんは,";
constexpr const char* kCondition = "調子,具合,ぐあい,";
constexpr const char* kSelf = "僕,ぼく,俺,おれ,私,わたし,";
constexpr const char* kGood = "良い,よい,いい,上手い,うまい,上手,良,良好,";
constexpr const char* kBad = "悪い,わるい,下手,へた,まずい,不良,不良好,";
constexpr const char* kWeather = "天気,天候,空模様,晴,雨,曇り,くもり,雷,雪,";
constexpr const char* kShow = "見せ,表示,出,提示,観覧,書";
constexpr const char* kRecords = "記録,レコード,過去記録,";
constexpr const char* kSystem = "システム,設定,レジストリ,";

constexpr const char* kUnknownCommand = "そんな命令知りませんよ。しっかりしてください。";
constexpr const char* kMemoryCaption = "ピヨが出力したメモリーに存在にするシステム設定です";
constexpr const char* kRegistryCaption = "ピヨが出力した９５レジストリ参照のシステム設定です";

} // namespace

std::optional<std::string> TalkEngine::Enter(const std::string& typed)
{
    if (TrimSpaces(typed).empty())
        return std::nullopt;
    m_s.ui.PushPointer(kPointerHourglass);
    m_pointerPushed = true;
    std::string answer = TalkReply(typed);
    if (m_pointerPushed)
        m_s.ui.PopPointer();
    m_pointerPushed = false;
    return answer;
}

std::string TalkEngine::TalkReply(const std::string& text)
{
    const bool question = text.find("？") != std::string::npos || ContainsAnyWord(text, kQuestion);
    if (!m_controlMode && text != kControlOpenSentence)
        return Talk(text, question);
    if (text == kControlCloseSentence) {
        m_controlMode = false;
        return "・・・・・Close System.";
    }
    if (m_controlMode)
        return Command(text);
    m_controlMode = true;
    return "Open System・・・・・今日はどういったご用件でしょうか。";
}

std::string TalkEngine::Talk(const std::string& text, bool question)
{
    if (ContainsAnyWord(text, kMorning))
        return "おはようございます。";
    if (ContainsAnyWord(text, kNoon))
        return "こんにちは。";
    if (ContainsAnyWord(text, kEvening))
        return "こんばんは。";
    if (ContainsAnyWord(text, kCondition))
        return Condition(text, question);
    if (ContainsAnyWord(text, kWeather))
        return question ? "わたしは晴れが好きなんですけどね。"
                        : "わたしは外の世界のことはわからないんです・・・・・。";
    return Learned(text);
}

std::string TalkEngine::Condition(const std::string& text, bool question) const
{
    const bool good = ContainsAnyWord(text, kGood);
    const bool bad = ContainsAnyWord(text, kBad);
    if (ContainsAnyWord(text, kSelf)) {
        if (good)
            return question ? "医者に診てもらってみては？"
                            : "そうですか、体を壊さないようにしてくださいね。";
        if (bad || question)
            return question ? "心配なら病院へ行った方が良いんじゃないでしょうか？"
                            : "体は大事にしてくださいね。病院にはいきましたか？";
        return {};
    }
    if (good || question)
        return question ? "調子はいいですよ。" : "はい。良好です。";
    // The question form cannot be reached here; the branch is kept as it always answered.
    if (bad)
        return question ? "そんなことないです、調子はいいですよ。"
                        : "どこか悪そうですか？別になんともありませんけど・・・・。";
    return {};
}

std::string TalkEngine::Learned(const std::string& text)
{
    // A store that cannot answer knows no word: the sentence is then treated as unknown.
    if (auto answer = m_s.words.Answer(text); answer && !answer->empty())
        return *answer;
    if (!m_s.system.MSGAI)
        return "おっしゃってる意味が分かりませんわ。すみません。";
    if (m_pointerPushed) {
        m_s.ui.PopPointer();
        m_pointerPushed = false;
    }
    m_s.ui.ShowMessage(
        "すみません、その言葉は私のメモリーにないんです。どうお応えすればいいのでしょう。"
        "是非教えてください。",
        1000);
    if (m_openEditor)
        m_openEditor(text);
    return "私ちゃんと覚えたかしら。";
}

std::string TalkEngine::Command(const std::string& text)
{
    if (!ContainsAnyWord(text, kShow))
        return kUnknownCommand;
    if (ContainsAnyWord(text, kRecords))
        return "レコードの閲覧ならシステムエディタでできますから、それでして下さいな。" +
               std::string(12, ' ');
    if (ContainsAnyWord(text, kSystem))
        return DumpSystem();
    return kUnknownCommand;
}

std::string TalkEngine::DumpSystem()
{
    // Told as it is when a dump could not be written: the answer must not claim a file that
    // is not there.
    auto failed = [](const Error& error) {
        return "書き出しに失敗しました。(" + std::to_string(error.code) + ") " + error.description;
    };
    if (auto written = m_s.log.WriteTextSystem(m_s.system, std::string(kMemoryCaption)); !written)
        return failed(written.error());
    auto stored = m_s.registry.ReadSystem();
    if (!stored)
        return failed(stored.error());
    if (auto written = m_s.log.WriteTextSystem(*stored, std::string(kRegistryCaption)); !written)
        return failed(written.error());
    return "指示通りメモリーレジストリとWindowsレジストリをファイルに書き出しました。";
}

} // namespace kalvora
