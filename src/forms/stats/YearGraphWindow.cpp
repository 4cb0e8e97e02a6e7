#include "forms/stats/YearGraphWindow.h"

#include "forms/stats/ValueLabel.h"
#include "platform/Clock.h"
#include "runtime/RunState.h"
#include "ui_YearGraphWindow.h"

#include <algorithm>

namespace kalvora {

YearGraphWindow::YearGraphWindow(StatsServices services, QWidget* parent)
    : StatsGraphWindow(GraphPeriod::Year, WindowFlag::YearGraph, services, parent),
      m_ui(std::make_unique<::Ui::fYearGraph>())
{
    m_ui->setupUi(this);
    Wire();
    connect(m_ui->cmDate, &QComboBox::currentIndexChanged, this, [this] { YearChosen(true); });
    connect(m_ui->cmMonth, &QComboBox::currentIndexChanged, this, [this] { MonthChosen(); });
}

YearGraphWindow::~YearGraphWindow() = default;

void YearGraphWindow::LoadLists()
{
    std::vector<std::string> months;
    for (int m = 1; m <= 12; ++m)
        months.push_back(TwoDigits(m));
    Fill(m_ui->cmMonth, months);
    m_records = ReadRecords("年記録サーチ中");
    Fill(m_ui->cmDate, ListRecordYears(m_records));
    if (m_ui->cmDate->count() > 0)
        Choose(m_ui->cmDate, m_ui->cmDate->count() - 1, [this] { YearChosen(false); });
}

void YearGraphWindow::YearChosen(bool read)
{
    BeginProgress();
    m_year = static_cast<std::int16_t>(m_ui->cmDate->currentText().toInt());
    if (read)
        m_records = ReadRecords("月記録サーチ中");
    m_table = GatherYear(m_records, m_year, Today());
    const int month = ShowsCurrentYear() ? m_services.clock.Now().Month - 1 : 0;
    Choose(m_ui->cmMonth, std::clamp(month, 0, 11), [this] { MonthChosen(); });
    const StatTotal total = YearTotal(m_table);
    SetNumber(m_ui->lDataTime, total.Time);
    SetNumber(m_ui->lDataTimes, total.Times);
    SetNumber(m_ui->lDays, m_table.Matching);
    Redraw();
    SetCaption(QString::number(m_year));
    EndProgress();
}

void YearGraphWindow::MonthChosen()
{
    const int m = m_ui->cmMonth->currentIndex() + 1;
    const StatTotal month = MonthOfYearTotal(m_table, m);
    SetNumber(m_ui->lMonthTime, month.Time);
    SetNumber(m_ui->lMonthTimes, month.Times);
    ShowValue(*m_ui->lPersent,
              QString::fromStdString(FormatFixed2(Share(month.Time, YearTotal(m_table).Time))));
}

bool YearGraphWindow::ShowsCurrentYear() const
{
    return m_year != 0 && m_services.clock.Now().Year == m_year;
}

std::vector<std::int64_t> YearGraphWindow::Values() const
{
    return YearValues(m_table);
}

void YearGraphWindow::RefreshToday(bool)
{
    if (ShowsCurrentYear()) {
        const TodayOverlay today = Today();
        kalvora::RefreshToday(m_table, m_year, today);
        if (m_ui->cmMonth->currentIndex() + 1 == today.now.Month)
            MonthChosen();
    }
    SetNumber(m_ui->lDataTime, YearTotal(m_table).Time);
}

void YearGraphWindow::ColumnChosen(int column)
{
    Choose(m_ui->cmMonth, column - 1, [this] { MonthChosen(); });
}

std::int64_t YearGraphWindow::ColumnValue(int column) const
{
    return MonthOfYearTotal(m_table, column).Time;
}

void YearGraphWindow::StoreMax(std::int64_t seconds)
{
    m_services.state.CurrentSystem.YearGraphMax =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(seconds, 0, INT32_MAX));
}

std::int64_t YearGraphWindow::StoredMax() const
{
    return m_services.state.CurrentSystem.YearGraphMax;
}

} // namespace kalvora
