#pragma once

#include "forms/stats/StatsGraphWindow.h"
#include "stats/Aggregation.h"

namespace Ui {
class fMonthGraph;
} // namespace Ui

namespace kalvora {

// fMonthGraph: the seconds of each day of one month.
class MonthGraphWindow final : public StatsGraphWindow {
    Q_OBJECT

public:
    explicit MonthGraphWindow(StatsServices services, QWidget* parent = nullptr);
    ~MonthGraphWindow() override;

protected:
    void LoadLists() override;
    std::vector<std::int64_t> Values() const override;
    int Days() const override;
    void RefreshToday(bool timer) override;
    void ColumnChosen(int column) override;
    std::int64_t ColumnValue(int column) const override;
    void StoreMax(std::int64_t seconds) override;
    std::int64_t StoredMax() const override;

private:
    void YearChosen(bool read);
    void MonthChosen(bool read);
    void DayChosen();
    bool ShowsCurrentMonth() const;

    std::unique_ptr<::Ui::fMonthGraph> m_ui;
    std::vector<DayRecord> m_records;
    MonthTable m_table;
    std::int16_t m_year = 0, m_month = 0;
};

} // namespace kalvora
