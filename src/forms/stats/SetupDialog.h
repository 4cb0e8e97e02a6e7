#pragma once

#include "stats/SetupOptions.h"
#include "storage/SystemRecords.h"

#include <QDialog>

#include <memory>

namespace Ui {
class fSetup;
} // namespace Ui

namespace kalvora {

class RegistryRecords;
class Ui;
class WindowCoordinator;

// fSetup: the user's options on a working copy; O K stores them in one write and only then
// takes them into the running record. A failed write keeps the dialog open.
class SetupDialog : public QDialog {
    Q_OBJECT

public:
    SetupDialog(SystemRecord& current, const RegistryRecords& registry, Ui& ui,
                WindowCoordinator& windows, QWidget* parent = nullptr);
    ~SetupDialog() override;

    const SystemRecord& Working() const { return m_working; }

    void accept() override;
    void done(int result) override;

private:
    void Load();
    void OverLapChanged();
    void CloseTimeChanged();
    void CloseMsgToggled(bool on);
    void SelectGraph(int graph);
    void ShowGraph();
    void Tell(const std::string& text);
    SetupChoices Choices() const;

    std::unique_ptr<::Ui::fSetup> m_ui;
    SystemRecord& m_current;
    const RegistryRecords& m_registry;
    Ui& m_messages;
    WindowCoordinator& m_windows;
    SystemRecord m_working;
    GraphMaxEditor m_graph{m_working};
    bool m_closed = false;
};

} // namespace kalvora
