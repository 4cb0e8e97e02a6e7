#pragma once

#include "events/EventTable.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <utility>

namespace Ui {
class fTimer;
} // namespace Ui

class QFileDialog;
class QLineEdit;
class QScrollBar;

namespace kalvora {

class Ui;
struct OpenWindowFlags;

// The open-file chooser of the editor: Qt's own widget dialog, whatever the desktop offers,
// so the filters and the starting file behave the same everywhere.
QFileDialog* MakeFileChooser(QWidget* owner, const QString& title, const std::string& filters,
                             const QString& start);

// fTimer: the user's time events, one key at a time.
class TimerWindow : public QWidget {
    Q_OBJECT

public:
    // The chosen file, or the empty text on cancel.
    using Chooser = std::function<QString(const QString& title, const std::string& filters,
                                          const QString& start)>;

    TimerWindow(EventTable table, Ui& ui, OpenWindowFlags& flags, QWidget* parent = nullptr);
    ~TimerWindow() override;

    void SetChooser(Chooser chooser) { m_chooser = std::move(chooser); }

private:
    void Select(const QString& key);
    void Add();
    void Delete();
    void UpdateEnabling();
    void ChooseKind();
    void Mirror(QLineEdit& box, QScrollBar& bar);
    // The box shows its bar's value again.
    static void Agree(QLineEdit& box, const QScrollBar& bar);
    // Each number box with its scroll bar.
    std::array<std::pair<QLineEdit*, QScrollBar*>, 5> NumberBoxes() const;
    TimeEvent Shown() const;

    std::unique_ptr<::Ui::fTimer> m_ui;
    EventTable m_table;
    Ui& m_messages;
    OpenWindowFlags& m_flags;
    Chooser m_chooser;
};

} // namespace kalvora
