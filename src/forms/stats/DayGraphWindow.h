#pragma once

#include "forms/stats/StatsGraphWindow.h"
#include "storage/DayRecord.h"

namespace Ui {
class fDayGraph;
} // namespace Ui

namespace kalvora {

// fDayGraph: the seconds of each hour of one day.
class DayGraphWindow final : public StatsGraphWindow {
    Q_OBJECT

public:
    explicit DayGraphWindow(StatsServices services, QWidget* parent = nullptr);
    ~DayGraphWindow() override;

protected:
    void LoadLists() override;
    std::vector<std::int64_t> Values() const override;
    void RefreshToday(bool timer) override;
    void ColumnChosen(int column) override;
    std::int64_t ColumnValue(int column) const override;
    void StoreMax(std::int64_t seconds) override;
    std::int64_t StoredMax() const override;

private:
    void YearChosen(bool read);
    void MonthChosen(bool read);
    void DayChosen(bool read);
    void HourChosen();
    // The hour's labels; its seconds.
    std::int16_t ShowHour();
    bool ShowsToday() const;
    // Today's live record while today is shown, otherwise the one looked up.
    DayRecord DayData() const;

    std::unique_ptr<::Ui::fDayGraph> m_ui;
    std::vector<DayRecord> m_records;
    DayRecord m_looked;
    std::int16_t m_year = 0, m_month = 0, m_day = 0;
    bool m_wasToday = false;
};

} // namespace kalvora
