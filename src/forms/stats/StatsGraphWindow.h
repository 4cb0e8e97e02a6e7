#pragma once

#include "runtime/OpenWindowFlags.h"
#include "stats/AxisLink.h"
#include "stats/GraphPicture.h"

#include <QComboBox>
#include <QImage>
#include <QSignalBlocker>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;

namespace kalvora {

class Clock;
class RecordFile;
class Ui;
class WindowCoordinator;
struct DayRecord;
struct RunState;
struct TodayOverlay;

// What a statistics window reads and where it keeps its Y maximum.
struct StatsServices {
    RecordFile& records;
    RunState& state;
    Clock& clock;
    Ui& ui;
    WindowCoordinator& windows;
};

// The part the three statistics windows share: the picture, the linked Y-maximum controls, the
// popup menu, clicks on the graph and the refresh of each second. The subclass loads its .ui
// and gives the data.
class StatsGraphWindow : public QWidget {
    Q_OBJECT

public:
    ~StatsGraphWindow() override;

    // The load step: the lists, the last period, the stored maximum, the first picture.
    void Load();

    WindowFlag Flag() const { return m_flag; }
    GraphKind Kind() const { return m_kind; }
    const PixelImage& Picture() const { return m_image; }
    bool BlinkPhase() const { return m_blink; }
    const AxisLink& Link() const { return m_link; }
    // One tick of the refresh timer, for tests.
    void RefreshTick();

protected:
    StatsGraphWindow(GraphPeriod period, WindowFlag flag, StatsServices services, QWidget* parent);

    // After setupUi: finds the shared controls and wires them.
    void Wire();

    virtual void LoadLists() = 0;
    virtual std::vector<std::int64_t> Values() const = 0;
    virtual int Days() const { return 31; }
    // The live refresh of today's values; `timer` when the refresh timer runs it.
    virtual void RefreshToday(bool timer) = 0;
    virtual void ColumnChosen(int column) = 0;
    virtual std::int64_t ColumnValue(int column) const = 0;
    virtual void StoreMax(std::int64_t seconds) = 0;
    virtual std::int64_t StoredMax() const = 0;

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Every record of the unit's file, one bulk read, with the progress stage shown.
    std::vector<DayRecord> ReadRecords(const char* stage);
    TodayOverlay Today() const;
    void BeginProgress();
    void EndProgress();
    // Selects an item and runs its handler even when it was selected already.
    template <typename Handler> void Choose(QComboBox* box, int index, Handler&& handler);
    static void Fill(QComboBox* box, const std::vector<std::string>& items);
    static void SetNumber(QLabel* label, std::int64_t value);
    void SetCaption(const QString& period);

    void Redraw();
    void ShowNotice();
    void SetGraphMax(std::int64_t seconds);

    StatsServices m_services;
    GraphPeriod m_period;
    WindowFlag m_flag;
    std::int64_t m_setMaxValue = 0;
    QString m_designCaption;

private:
    void BuildMenu();
    // Shows the link's values; the percent box keeps its text while it is being typed into.
    void Sync(bool percentToo = true);
    void Present();
    void Clicked(double x, Qt::MouseButton button, const QPoint& global);

    AxisLink m_link;
    PixelImage m_image;
    QImage m_shown;
    GraphKind m_kind = GraphKind::Bar;
    bool m_blink = false;
    bool m_progressShown = false;
    QTimer m_refresh;
    QLabel* m_picture = nullptr;
    QScrollBar* m_scroll = nullptr;
    QLineEdit* m_max = nullptr;
    QLineEdit* m_percent = nullptr;
    QMenu* m_menu = nullptr;
};

template <typename Handler>
void StatsGraphWindow::Choose(QComboBox* box, int index, Handler&& handler)
{
    {
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(index);
    }
    handler();
}

} // namespace kalvora
