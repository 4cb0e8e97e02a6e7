#pragma once

#include <QPointer>
#include <QString>

#include <memory>

namespace kalvora {

class CommandMenu;
class DiaryWindow;
class TalkWindow;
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
    // An open window is brought forward instead of a second one.
    TalkWindow* ShowTalkWindow();
    // With a sentence: the talk window hands over one it did not know.
    WordListWindow* ShowWordListWindow(const QString* sentence = nullptr);
    DiaryWindow* ShowDiaryWindow();

private:
    void RegisterGeneralWindows();

    Recorder& m_recorder;
    Ui& m_ui;
    WindowCoordinator& m_windows;
    std::unique_ptr<WordList> m_words;
    QPointer<TalkWindow> m_talk;
    QPointer<WordListWindow> m_wordList;
    QPointer<DiaryWindow> m_diary;
};

} // namespace kalvora
