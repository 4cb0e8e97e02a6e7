#pragma once

#include "forms/stats/StatsGraphWindow.h"
#include "stats/Aggregation.h"

namespace Ui {
class fYearGraph;
} // namespace Ui

namespace kalvora {

// fYearGraph: the seconds of each month of one year.
class YearGraphWindow final : public StatsGraphWindow {
    Q_OBJECT

public:
    explicit YearGraphWindow(StatsServices services, QWidget* parent = nullptr);
    ~YearGraphWindow() override;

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
    void MonthChosen();
    bool ShowsCurrentYear() const;

    std::unique_ptr<::Ui::fYearGraph> m_ui;
    std::vector<DayRecord> m_records;
    YearTable m_table;
    std::int16_t m_year = 0;
};

} // namespace kalvora
