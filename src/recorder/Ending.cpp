#include "recorder/Ending.h"

#include "base/Cp932.h"
#include "base/DurationFormat.h"
#include "base/ValueText.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/TickSecond.h"
#include "platform/UserName.h"
#include "recorder/FleetPusher.h"
#include "recorder/HeldCounters.h"
#include "runtime/FailureReports.h"
#include "runtime/Recorder.h"
#include "runtime/Ui.h"

namespace kalvora {
namespace {

constexpr const char* kLetterParagraphs[] = {
    "　おめでとうございます！　お別れのときに出るメッセージの中でも、いちばん出にくいものに出会いま"
    "したね。"
    "確率はおよそ 15625 分の 1 です。ピヨはずっとこの日を待っていました。",
    "　約束どおり、ご褒美を差し上げたいと思っています。ふだんは見られない、ピヨからの特別な贈り物で"
    "す。",
    "　……ところが、作者がまだ完成させていないのです。ごめんなさい。できあがるまで、もう少しだけ待っ"
    "ていてくださいね。",
    "　ご褒美をお求めのときは、このファイルを見つけた日付と、Kalvora のバージョンと、"
    "あなたのお名前 (ニックネームでもかまいません) を書いて、問い合わせ先に送ってください。",
    "　問い合わせ先では、ご褒美のことだけでなく、使い方の質問や不具合の報告も受け付けています。"
    "困ったことがあれば、遠慮なく相談してくださいね。",
};

void WriteLetter(Recorder& recorder)
{
    std::string text = "Dear " + recorder.services.userName.UserName() + "\r\n\r\n";
    for (const char* paragraph : kLetterParagraphs)
        text += std::string(paragraph) + "\r\n";
    text += "\r\nSee you again!!           Love,Piyo\r\n";
    auto bytes = ToCp932(text);
    if (!bytes)
        return;
    const std::string path =
        recorder.locations.DataPath("ピヨより.txt", MeasureKind::ProgramFolder);
    if (auto written = recorder.services.fs.ReplaceAll(path, *bytes); !written)
        ReportStoreFailure(recorder, "「ピヨより.txt」を書き込めません。", written.error());
}

std::string Farewell(Recorder& recorder, const UniformRandom& random)
{
    if (!recorder.state.CurrentSystem.MSG)
        return "ご利用誠にありがとうございました。";
    static constexpr const char* kTexts[] = {
        "次に会うのはいつになるでしょうね。",
        "今度はいつ会えますか？",
        "また会いましょうね。",
        "つぎのお会いする時までお待ちしております。",
    };
    auto draw = [&] { return static_cast<int>(100.0F * random()); };
    for (const char* text : kTexts)
        if (draw() >= 40)
            return text;
    if (draw() != 0)
        return "しばしお別れですね、寂しいです。";
    WriteLetter(recorder);
    return "あなたは 1/15625 "
           "という確率(作者計算､違ってるかも(^^;))"
           "を乗り越えて見事このメッセージを読むことができました。凄いですよ、ご褒美にファイルを差"
           "し上げたいんですが、作者が完成してないと焦ってます。詳しくはファイルに書きますね。";
}

} // namespace

bool ConfirmClose(Recorder& recorder, CloseOrigin origin)
{
    if (origin == CloseOrigin::Session)
        return true;
    Ui& ui = recorder.services.ui;
    const int style = MsgStyle::YesNo | MsgStyle::SystemModal;
    if (ui.MessageBox("fMain",
                      "Windows "
                      "環境が終了しません。\r\nこのまま終了させると正確な計測ができなくなってしまい"
                      "ます。\r\n\r\nよろしいですか？",
                      style | MsgStyle::Critical, "!!警告!!!!") != MsgAnswer::Yes)
        return false;
    if (recorder.state.CurrentSystem.StartingTimes == 1 &&
        ui.MessageBox(
            "fMain",
            "ｽﾀｰﾄｱｯﾌﾟには登録されましたか？\r\n\r\n登録していないとKalvorinが役目を果たせなくなって"
            "しまいます。登録してある場合は｢はい｣をしていない場合は｢いいえ｣を押して下さい。",
            style | MsgStyle::Exclamation, "..注意....") != MsgAnswer::Yes)
        return false;
    return true;
}

std::string RunTimeText(std::int32_t n)
{
    std::string text = "ご使用時間は ";
    const Duration d = SecondsDuration(n);
    for (const char* piece : {"\\Hou時間", "#Min分", "#Sec秒"}) {
        const std::string part = FormatDuration(d, piece);
        if (LeadingInteger(part) > 0)
            text += part;
    }
    return text + "(" + std::to_string(n) + "秒）でした。";
}

void EndMeasurement(Recorder& recorder, MeasurementHost& host, const UniformRandom& random,
                    FleetPusher* fleet)
{
    RunState& s = recorder.state;
    host.StopTimer();
    host.RemoveTrayIcon();

    const ClockMark now = recorder.services.clock.Now();
    HeldCounters counts;
    HeldCounters unitCounts;
    counts.CountOne(s.CurrentPublicSystem.EndingTimes, "PublicSystem.EndingTimes");
    s.CurrentPublicSystem.Completed = true;
    counts.CountOne(s.CurrentSystem.EndingTimes, "CurrentSystem.EndingTimes");
    s.CurrentSystem.Last = now;
    s.CurrentSystem.Completed = true;
    unitCounts.CountOne(s.CurrentUnitSystem.EndingTimes, "CurrentUnitSystem.EndingTimes");
    s.CurrentUnitSystem.Last = now;
    s.CurrentUnitSystem.Completed = true;

    counts.Log(recorder.log, "EndMeasurement");
    if (!s.IsPersonal())
        unitCounts.Log(recorder.log, "EndMeasurement");

    // All three records end together, or the next start finds none of them ended.
    if (auto w = recorder.registry.WriteCounted(s.CurrentPublicSystem, s.CurrentSystem,
                                                s.IsPersonal() ? nullptr : &s.CurrentUnitSystem);
        !w)
        ReportStoreFailure(recorder, "終了の記録を書き込めません。", w.error());
    if (fleet != nullptr)
        fleet->Ending();

    Ui& ui = recorder.services.ui;
    ui.ShowMessage();
    ui.ShowMessage(RunTimeText(TickSecond(recorder.services.clock) - s.Ticks.SystemInTime));
    ui.ShowMessage(Farewell(recorder, random));
}

} // namespace kalvora
