#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;

namespace Ui {
class fProcess;
} // namespace Ui

namespace kalvora {

// fProcess: the title of a long operation and up to two nested stages with bars. It has no close
// button; only the program closes it.
class ProgressWindow : public QWidget {
    Q_OBJECT

public:
    explicit ProgressWindow(QWidget* parent = nullptr);
    ~ProgressWindow() override;

    void SetTitle(const QString& title);
    // Paints the title at once: the task keeps the event loop busy until it ends.
    void RepaintTitle();

    // Shows the stages up to the level and fits the height below the lowest one; any level but
    // 1, 2 or 3 leaves the window as it is.
    void FitToLevel(int level);

    // The label and bar of level 2 or 3, null for any other level.
    QLabel* StageLabel(int level) const;
    QProgressBar* StageBar(int level) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<::Ui::fProcess> m_ui;
};

// The progress operations of a long task. Every call while no window is shown does nothing, so
// tasks call them unconditionally.
class ProgressStages {
public:
    ProgressStages() = default;
    ProgressStages(const ProgressStages&) = delete;
    ProgressStages& operator=(const ProgressStages&) = delete;
    ~ProgressStages();

    void Show(QWidget* owner, const QString& title, bool closeFirst);
    void BeginStage(const QString& text);
    void SetStageText(const QString& text);
    void SetProgress(std::optional<int> value, std::optional<int> min, std::optional<int> max);
    void EndStage();
    void Close();

    bool IsShown() const { return m_shown; }
    int Level() const { return m_level; }
    ProgressWindow* Window() const { return m_window; }

private:
    bool Active() const { return m_shown && m_window != nullptr; }
    QProgressBar* CurrentBar() const;
    // The task holds the event loop, so a stage is painted at once, but at most every 50 ms:
    // a quick task's stages cost more to paint than to run. The rest wait for the event loop.
    void Paint(QWidget& widget);
    static constexpr qint64 kPaintIntervalMs = 50;

    QPointer<ProgressWindow> m_window;
    bool m_shown = false;
    int m_level = 0;
    // Owners hidden while the window stands in for them; only windows that were visible.
    std::vector<QPointer<QWidget>> m_hiddenOwners;
    QElapsedTimer m_painted; // since the last synchronous paint
};

} // namespace kalvora
