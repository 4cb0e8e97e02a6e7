#include "shell/WindowCoordinator.h"

#include "runtime/Ui.h"

#include <algorithm>

namespace kalvora {
namespace {

constexpr const char* kGateRefusal =
    "システムに関係するウインドウがロードされています。ウインドウにより、システム情報が書き換わる"
    "可能性があるため、このままでは表示できません。システムウインドウを閉じてから、再試行してくだ"
    "さい。";

struct GeneralWindowText {
    WindowFlag flag;
    const char* closeLine;
    const char* openLine;
};

// The general windows in the order they are closed and reopened.
constexpr std::array<GeneralWindowText, 7> kGeneralWindows{{
    {WindowFlag::DayGraph, "日別データを閉じさせていただきました。", "日別データを開いています。"},
    {WindowFlag::MonthGraph, "月別データを閉じさせていただきました。",
     "月別データを開いています。"},
    {WindowFlag::YearGraph, "年別データを閉じさせていただきました。", "年別データを開いています。"},
    {WindowFlag::Talk, "ピヨとの会話を閉じさせていただきました。", "ピヨとの会話を開いています。"},
    {WindowFlag::PiyoEdit, "会話編集を閉じさせていただきました。", "会話編集を開いています。"},
    {WindowFlag::Timer, "タイマー設定を閉じさせていただきました。", "タイマー設定を開いています。"},
    {WindowFlag::SysInfo, "システムインフォメーションを閉じさせていただきました。",
     "システムインフォメーションを開いています。"},
}};

constexpr std::size_t Index(WindowFlag flag)
{
    return static_cast<std::size_t>(flag);
}

bool IsGeneral(WindowFlag flag)
{
    return std::ranges::any_of(kGeneralWindows,
                               [flag](const GeneralWindowText& w) { return w.flag == flag; });
}

} // namespace

std::optional<GeneralWindowRegistration> GeneralWindowLines(WindowFlag flag)
{
    for (const GeneralWindowText& w : kGeneralWindows)
        if (w.flag == flag)
            return GeneralWindowRegistration{flag, w.closeLine, w.openLine, {}, {}, {}};
    return std::nullopt;
}

bool WindowCoordinator::GeneralGate()
{
    if (!SystemWindowOpen())
        return true;
    TellEmptyLine();
    Tell(kGateRefusal);
    return false;
}

bool WindowCoordinator::SystemGate(WindowFlag requested)
{
    if (!SystemWindowOpen() || m_flags.Get(requested))
        return true;
    TellEmptyLine();
    Tell(kGateRefusal);
    return false;
}

bool WindowCoordinator::RegisterGeneralWindow(GeneralWindowRegistration registration)
{
    if (!IsGeneral(registration.flag))
        return false;
    m_windows[Index(registration.flag)] = std::move(registration);
    return true;
}

void WindowCoordinator::UnregisterGeneralWindow(WindowFlag flag)
{
    m_windows[Index(flag)].reset();
}

void WindowCoordinator::ToggleGeneralWindows()
{
    if (m_ui != nullptr)
        m_ui->PushPointer(kPointerHourglass);
    m_toggle = !m_toggle;
    if (m_toggle)
        CloseGeneralWindows();
    else
        ReopenGeneralWindows();
    if (m_ui != nullptr)
        m_ui->PopPointer();
}

void WindowCoordinator::CloseGeneralWindows()
{
    m_savedFlags = m_flags;
    m_savedStates = {};
    m_openLines = {};

    // Only windows that can be put away count; the system window's own flag is no reason to
    // announce a closing that does not happen.
    auto closable = [this](const GeneralWindowText& w) {
        return m_savedFlags.Get(w.flag) && m_windows[Index(w.flag)].has_value();
    };
    std::array<bool, kWindowFlagCount> closed{};
    if (std::ranges::any_of(kGeneralWindows, closable)) {
        TellEmptyLine();
        Tell("システム情報を書き換えるためデータや一般ウインドウを閉じさせていただきます。");
    }
    bool any = false;
    for (const GeneralWindowText& w : kGeneralWindows) {
        if (!closable(w))
            continue;
        // A hook may unregister its own window while it closes.
        const GeneralWindowRegistration window = *m_windows[Index(w.flag)];
        if (window.saveState)
            m_savedStates[Index(w.flag)] = window.saveState();
        if (window.close)
            window.close();
        Tell(window.closeLine);
        m_openLines[Index(w.flag)] = window.openLine;
        closed[Index(w.flag)] = true;
        any = true;
    }
    if (any) {
        TellEmptyLine();
        Tell("今閉じたウインドウは処理を終了後、再度自動で開きます。");
    }
    for (std::size_t i = 0; i < kWindowFlagCount; ++i)
        m_savedFlags.flags[i] = closed[i];
}

void WindowCoordinator::ReopenGeneralWindows()
{
    const OpenWindowFlags saved = m_savedFlags;
    std::array<std::any, kWindowFlagCount> states = std::move(m_savedStates);
    m_savedFlags = {};
    m_savedStates = {};
    // The windows of a session that is ending stay closed.
    if (m_sessionEnding)
        return;

    auto wasClosed = [&saved](const GeneralWindowText& w) { return saved.Get(w.flag); };
    if (!std::ranges::any_of(kGeneralWindows, wasClosed))
        return;
    TellEmptyLine();
    Tell("閉じたウインドウを再表示します。");
    for (const GeneralWindowText& w : kGeneralWindows) {
        if (!wasClosed(w))
            continue;
        Tell(m_openLines[Index(w.flag)]);
        // A window that was unregistered meanwhile cannot come back; the others still do.
        const auto& window = m_windows[Index(w.flag)];
        if (window && window->reopen)
            window->reopen(states[Index(w.flag)]);
    }
    Tell("全てのウインドウを再表示しました。");
    m_openLines = {};
}

void WindowCoordinator::Tell(const std::string& text)
{
    if (m_ui != nullptr)
        m_ui->ShowMessage(text);
}

void WindowCoordinator::TellEmptyLine()
{
    if (m_ui != nullptr)
        m_ui->ShowMessage();
}

} // namespace kalvora
