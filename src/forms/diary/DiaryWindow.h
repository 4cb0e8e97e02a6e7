#pragma once

#include "diary/DiaryPage.h"

#include <QWidget>

#include <memory>

namespace Ui {
class fDiary;
} // namespace Ui

namespace kalvora {

class Ui;

// The box's text as stored, line breaks as CR LF, and back. Everything else passes unchanged
// (no-break spaces and tabs included).
std::string DiaryTextFromBox(const QString& boxText);
QString DiaryTextForBox(const std::string& stored);

// fDiary: a day picked by year, month and day; every change of the text is saved at once.
class DiaryWindow : public QWidget {
    Q_OBJECT

public:
    DiaryWindow(const DiaryBook& book, Clock& clock, std::int32_t startYear, Ui& ui,
                QWidget* parent = nullptr);
    ~DiaryWindow() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs one step of the cascade under the hourglass, then shows the page.
    void Cascade(const std::function<Status()>& step);
    void ShowPage();
    void LeaveYear();
    void TextChanged();
    void Delete();
    void Report(const Error& error);

    std::unique_ptr<::Ui::fDiary> m_ui;
    DiaryPage m_page;
    Ui& m_messages;
};

} // namespace kalvora
