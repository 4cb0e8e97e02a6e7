#pragma once

#include "companion/WordList.h"

#include <QWidget>

#include <memory>

namespace Ui {
class fPiyoEdit;
} // namespace Ui

namespace kalvora {

class Ui;
struct OpenWindowFlags;

// fPiyoEdit: the learned sentences and their answers. The list shows the editor's items in the
// editor's order, so the widget never sorts on its own.
class WordListWindow : public QWidget {
    Q_OBJECT

public:
    WordListWindow(SettingsStore& store, Ui& ui, OpenWindowFlags& flags, QWidget* parent = nullptr);
    ~WordListWindow() override;

    // The sentence box as the talk window hands over an unknown sentence, untrimmed.
    void SetSentence(const QString& sentence);

    struct State {
        int selected = -1;
        QString sentence;
        QString answer;
    };
    State SaveState() const;
    void RestoreState(const State& state);

private:
    void ShowItems();
    void ShowBoxes(const WordListEditor::Boxes& boxes);
    void Clicked(int row);
    void Add();
    void Delete();
    void Report(const Error& error);

    std::unique_ptr<::Ui::fPiyoEdit> m_ui;
    WordListEditor m_editor;
    Ui& m_messages;
    OpenWindowFlags& m_flags;
};

} // namespace kalvora
