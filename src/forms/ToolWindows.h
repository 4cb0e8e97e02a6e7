#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace kalvora {

class CommandMenu;
class DiaryWindow;
class TalkWindow;
class MeasurementHost;
class Ui;
class WindowCoordinator;
class WordList;
class WordListWindow;
struct Recorder;

// Creates the tool windows on their menu commands. The composition root hands it the stores
// and services once; each window receives only the part it works on.
class ToolWindows {
public:
    ToolWindows(Recorder& recorder, Ui& ui, WindowCoordinator& windows);
    ~ToolWindows();

    // Gives every command that opens a tool window its action.
    void Install(CommandMenu& menu);

    void ShowPasswordWindow();
    // 日間, 月間, 年間: one window each; a second command brings it forward.
    template <typename Window> void ShowStatsWindow();
    // システム記録, also at start when the user wants it.
    void ShowSysInfo();
    // An open window is brought forward instead of a second one.
    TalkWindow* ShowTalkWindow();
    // With a sentence: the talk window hands over one it did not know.
    WordListWindow* ShowWordListWindow(const QString* sentence = nullptr);
    DiaryWindow* ShowDiaryWindow();
    void ShowSysEditWindow();
    // タイムイベント設定: one editor; a second command brings it forward.
    void ShowTimerWindow();
    // メンテナンス; in restoration mode the start opens it, and closing it calls `ended`.
    void ShowMaintenanceWindow(std::function<void()> ended = {});

    // The tick a window stops while it rewrites what the tick saves.
    void SetMeasurementHost(MeasurementHost* host) { m_host = host; }

private:
    void ShowSetup();
    void ShowCalculator();
    void ShowUserEdit();
    // An open window is brought forward instead of opening a second one.
    static bool Raise(QWidget* window);
    void RegisterGeneralWindows();

    Recorder& m_recorder;
    Ui& m_ui;
    WindowCoordinator& m_windows;
    QPointer<QWidget> m_setup;
    QPointer<QWidget> m_sysInfo;
    QPointer<QWidget> m_calculator;
    QPointer<QWidget> m_userEdit;
    std::unique_ptr<WordList> m_words;
    QPointer<TalkWindow> m_talk;
    QPointer<WordListWindow> m_wordList;
    QPointer<DiaryWindow> m_diary;
    QPointer<QWidget> m_timer;
    QPointer<QWidget> m_maintenance;
    MeasurementHost* m_host = nullptr;
};

} // namespace kalvora
