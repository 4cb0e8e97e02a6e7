#include "forms/ToolWindows.h"

#include "companion/WordList.h"
#include "diary/DiaryBook.h"
#include "forms/companion/TalkWindow.h"
#include "forms/companion/WordListWindow.h"
#include "forms/diary/DiaryWindow.h"
#include "runtime/Recorder.h"
#include "shell/CommandMenu.h"
#include "shell/PasswordWindow.h"
#include "shell/WindowCoordinator.h"

namespace kalvora {
namespace {

template <typename Window> void Show(Window& window)
{
    window.setAttribute(Qt::WA_DeleteOnClose);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

ToolWindows::ToolWindows(Recorder& recorder, Ui& ui, WindowCoordinator& windows)
    : m_recorder(recorder), m_ui(ui), m_windows(windows),
      m_words(std::make_unique<WordList>(recorder.services.store))
{
    RegisterGeneralWindows();
}

ToolWindows::~ToolWindows()
{
    m_windows.UnregisterGeneralWindow(WindowFlag::Talk);
    m_windows.UnregisterGeneralWindow(WindowFlag::PiyoEdit);
    delete m_talk.data();
    delete m_wordList.data();
    delete m_diary.data();
}

void ToolWindows::Install(CommandMenu& menu)
{
    menu.SetPasswordWindow([this] { ShowPasswordWindow(); });
    menu.SetAction(QStringLiteral("mTalk"), [this] { ShowTalkWindow(); });
    menu.SetAction(QStringLiteral("mPiyoCustom"), [this] { ShowWordListWindow(); });
    menu.SetAction(QStringLiteral("mDiary"), [this] { ShowDiaryWindow(); });
}

void ToolWindows::ShowPasswordWindow()
{
    auto* window = new PasswordWindow(m_recorder.state, m_ui, m_windows.Flags());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

TalkWindow* ToolWindows::ShowTalkWindow()
{
    if (!m_talk) {
        const TalkServices services{*m_words, m_recorder.state.CurrentSystem, m_recorder.registry,
                                    m_recorder.log, m_ui};
        m_talk = new TalkWindow(
            services,
            [this](const std::string& sentence) {
                const QString text = QString::fromStdString(sentence);
                ShowWordListWindow(&text);
            },
            m_windows.Flags());
    }
    Show(*m_talk);
    return m_talk;
}

WordListWindow* ToolWindows::ShowWordListWindow(const QString* sentence)
{
    if (!m_wordList)
        m_wordList = new WordListWindow(m_recorder.services.store, m_ui, m_windows.Flags());
    if (sentence != nullptr)
        m_wordList->SetSentence(*sentence);
    Show(*m_wordList);
    return m_wordList;
}

DiaryWindow* ToolWindows::ShowDiaryWindow()
{
    if (!m_diary) {
        // The diary is the user's own, whatever unit the user measures in.
        DiaryBook book(m_recorder.services.store,
                       m_recorder.locations.SectionPath("Diaries", MeasureKind::Personal));
        m_diary = new DiaryWindow(book, m_recorder.services.clock,
                                  m_recorder.state.CurrentSystem.Start.Year, m_ui);
    }
    Show(*m_diary);
    return m_diary;
}

void ToolWindows::RegisterGeneralWindows()
{
    if (auto talk = GeneralWindowLines(WindowFlag::Talk)) {
        talk->saveState = [this]() -> std::any {
            return m_talk ? m_talk->Conversation() : QString();
        };
        talk->close = [this] { delete m_talk.data(); };
        talk->reopen = [this](const std::any& state) {
            TalkWindow* window = ShowTalkWindow();
            if (const auto* text = std::any_cast<QString>(&state))
                window->SetConversation(*text);
        };
        m_windows.RegisterGeneralWindow(std::move(*talk));
    }
    if (auto editor = GeneralWindowLines(WindowFlag::PiyoEdit)) {
        editor->saveState = [this]() -> std::any {
            return m_wordList ? m_wordList->SaveState() : WordListWindow::State{};
        };
        editor->close = [this] { delete m_wordList.data(); };
        editor->reopen = [this](const std::any& state) {
            WordListWindow* window = ShowWordListWindow();
            if (const auto* saved = std::any_cast<WordListWindow::State>(&state))
                window->RestoreState(*saved);
        };
        m_windows.RegisterGeneralWindow(std::move(*editor));
    }
}

} // namespace kalvora
