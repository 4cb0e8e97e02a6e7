#include "forms/stats/MonthGraphWindow.h"

#include "base/Calendar.h"
#include "forms/stats/ValueLabel.h"
#include "platform/Clock.h"
#include "runtime/RunState.h"
#include "ui_MonthGraphWindow.h"

#include <algorithm>

namespace kalvora {

MonthGraphWindow::MonthGraphWindow(StatsServices services, QWidget* parent)
    : StatsGraphWindow(GraphPeriod::Month, WindowFlag::MonthGraph, services, parent),
      m_ui(std::make_unique<::Ui::fMonthGraph>())
{
    m_ui->setupUi(this);
    Wire();
    connect(m_ui->cmDate_0, &QComboBox::currentIndexChanged, this, [this] { YearChosen(true); });
    connect(m_ui->cmDate_1, &QComboBox::currentIndexChanged, this, [this] { MonthChosen(true); });
    connect(m_ui->cmDay, &QComboBox::currentIndexChanged, this, [this] { DayChosen(); });
}

MonthGraphWindow::~MonthGraphWindow() = default;

void MonthGraphWindow::LoadLists()
{
    m_records = ReadRecords("年記録サーチ中");
    Fill(m_ui->cmDate_0, ListRecordYears(m_records));
    if (m_ui->cmDate_0->count() > 0)
        Choose(m_ui->cmDate_0, m_ui->cmDate_0->count() - 1, [this] { YearChosen(false); });
}

void MonthGraphWindow::YearChosen(bool read)
{
    BeginProgress();
    m_year = static_cast<std::int16_t>(m_ui->cmDate_0->currentText().toInt());
    if (read)
        m_records = ReadRecords("月記録サーチ中");
    Fill(m_ui->cmDate_1, ListRecordMonths(m_records, m_year));
    if (m_ui->cmDate_1->count() > 0)
        Choose(m_ui->cmDate_1, m_ui->cmDate_1->count() - 1, [this] { MonthChosen(false); });
    EndProgress();
}

void MonthGraphWindow::MonthChosen(bool read)
{
    BeginProgress();
    m_month = static_cast<std::int16_t>(m_ui->cmDate_1->currentText().toInt());
    std::vector<std::string> days;
    for (std::int32_t d = 1; d <= DaysInMonth(m_year, m_month); ++d)
        days.push_back(TwoDigits(d));
    Fill(m_ui->cmDay, days);
    if (read)
        m_records = ReadRecords("日記録サーチ中");
    m_table = GatherMonth(m_records, m_year, m_month, Today());
    const ClockMark now = m_services.clock.Now();
    const int day = ShowsCurrentMonth() ? now.Day - 1 : 0;
    Choose(m_ui->cmDay, std::clamp(day, 0, m_ui->cmDay->count() - 1), [this] { DayChosen(); });
    const StatTotal total = MonthTotal(m_table);
    SetNumber(m_ui->lDataTime, total.Time);
    SetNumber(m_ui->lDataTimes, total.Times);
    SetNumber(m_ui->lDays, m_table.Matching);
    Redraw();
    SetCaption(QStringLiteral("%1/%2").arg(m_year).arg(m_month));
    EndProgress();
}

void MonthGraphWindow::DayChosen()
{
    const int d = m_ui->cmDay->currentIndex() + 1;
    if (d < 1 || d > 31)
        return;
    const StatSlot& slot = m_table.Day(d);
    SetNumber(m_ui->lDayTime, slot.Time);
    SetNumber(m_ui->lDayTimes, slot.Times);
    ShowValue(*m_ui->lPersent,
              QString::fromStdString(FormatFixed2(Share(slot.Time, MonthTotal(m_table).Time))));
}

bool MonthGraphWindow::ShowsCurrentMonth() const
{
    const ClockMark now = m_services.clock.Now();
    return m_month != 0 && now.Year == m_year && now.Month == m_month;
}

std::vector<std::int64_t> MonthGraphWindow::Values() const
{
    return MonthValues(m_table, Days());
}

int MonthGraphWindow::Days() const
{
    return m_month != 0 ? DaysInMonth(m_year, m_month) : 31;
}

void MonthGraphWindow::RefreshToday(bool)
{
    if (ShowsCurrentMonth()) {
        const TodayOverlay today = Today();
        kalvora::RefreshToday(m_table, m_year, m_month, today);
        if (m_ui->cmDay->currentIndex() + 1 == today.now.Day)
            DayChosen();
    }
    SetNumber(m_ui->lDataTime, MonthTotal(m_table).Time);
}

void MonthGraphWindow::ColumnChosen(int column)
{
    if (column - 1 < m_ui->cmDay->count())
        Choose(m_ui->cmDay, column - 1, [this] { DayChosen(); });
}

std::int64_t MonthGraphWindow::ColumnValue(int column) const
{
    return m_table.Day(std::clamp(column, 1, 31)).Time;
}

void MonthGraphWindow::StoreMax(std::int64_t seconds)
{
    m_services.state.CurrentSystem.MonthGraphMax =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(seconds, 0, INT32_MAX));
}

std::int64_t MonthGraphWindow::StoredMax() const
{
    return m_services.state.CurrentSystem.MonthGraphMax;
}

} // namespace kalvora
