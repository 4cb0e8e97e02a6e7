#include "forms/stats/DayGraphWindow.h"

#include "forms/stats/ValueLabel.h"
#include "platform/Clock.h"
#include "runtime/RunState.h"
#include "stats/Aggregation.h"
#include "ui_DayGraphWindow.h"

#include <algorithm>

namespace kalvora {

DayGraphWindow::DayGraphWindow(StatsServices services, QWidget* parent)
    : StatsGraphWindow(GraphPeriod::Day, WindowFlag::DayGraph, services, parent),
      m_ui(std::make_unique<::Ui::fDayGraph>())
{
    m_ui->setupUi(this);
    Wire();
    connect(m_ui->cmDate_0, &QComboBox::currentIndexChanged, this, [this] { YearChosen(true); });
    connect(m_ui->cmDate_1, &QComboBox::currentIndexChanged, this, [this] { MonthChosen(true); });
    connect(m_ui->cmDate_2, &QComboBox::currentIndexChanged, this, [this] { DayChosen(true); });
    connect(m_ui->cmHour, &QComboBox::currentIndexChanged, this, [this] { HourChosen(); });
}

DayGraphWindow::~DayGraphWindow() = default;

void DayGraphWindow::LoadLists()
{
    std::vector<std::string> hours;
    for (int h = 0; h < 24; ++h)
        hours.push_back(TwoDigits(h));
    Fill(m_ui->cmHour, hours);
    m_records = ReadRecords("年記録サーチ中");
    Fill(m_ui->cmDate_0, ListRecordYears(m_records));
    if (m_ui->cmDate_0->count() > 0)
        Choose(m_ui->cmDate_0, m_ui->cmDate_0->count() - 1, [this] { YearChosen(false); });
}

void DayGraphWindow::YearChosen(bool read)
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

void DayGraphWindow::MonthChosen(bool read)
{
    BeginProgress();
    m_month = static_cast<std::int16_t>(m_ui->cmDate_1->currentText().toInt());
    if (read)
        m_records = ReadRecords("日記録サーチ中");
    Fill(m_ui->cmDate_2, ListRecordDays(m_records, m_year, m_month));
    if (m_ui->cmDate_2->count() > 0)
        Choose(m_ui->cmDate_2, m_ui->cmDate_2->count() - 1, [this] { DayChosen(false); });
    EndProgress();
}

void DayGraphWindow::DayChosen(bool read)
{
    m_day = static_cast<std::int16_t>(m_ui->cmDate_2->currentText().toInt());
    if (read)
        m_records = ReadRecords("日記録サーチ中");
    m_looked = FindDayRecord(m_records, m_year, m_month, m_day);
    m_wasToday = ShowsToday();
    const DayRecord shown = DayData();
    SetNumber(m_ui->lDataTime, shown.Time);
    SetNumber(m_ui->lDataTimes, shown.Times);
    Redraw();
    SetCaption(QStringLiteral("%1/%2/%3").arg(m_year).arg(m_month).arg(m_day));
    const int hour = ShowsToday() ? std::clamp(m_services.clock.Now().Hour, 0, 23) : 0;
    Choose(m_ui->cmHour, hour, [this] { HourChosen(); });
    EndProgress();
}

void DayGraphWindow::HourChosen()
{
    m_setMaxValue = ShowHour();
}

std::int16_t DayGraphWindow::ShowHour()
{
    const int h = std::clamp(m_ui->cmHour->currentIndex(), 0, 23);
    const DayRecord shown = DayData();
    const std::int16_t seconds = shown.Hour[static_cast<std::size_t>(h)];
    SetNumber(m_ui->lHourTime, seconds);
    ShowValue(*m_ui->lPersent, QString::fromStdString(FormatFixed2(Share(seconds, shown.Time))));
    return seconds;
}

bool DayGraphWindow::ShowsToday() const
{
    return m_day != 0 && IsToday(m_services.clock.Now(), m_year, m_month, m_day);
}

DayRecord DayGraphWindow::DayData() const
{
    return ShowsToday() ? m_services.state.UnitToday() : m_looked;
}

std::vector<std::int64_t> DayGraphWindow::Values() const
{
    return DayValues(DayData());
}

void DayGraphWindow::RefreshToday(bool)
{
    if (ShowsToday()) {
        const DayRecord today = m_services.state.UnitToday();
        SetNumber(m_ui->lDataTime, today.Time);
        ShowHour();
    } else if (m_wasToday) {
        // Past midnight the day shown is no longer today: its record is now in the file.
        m_wasToday = false;
        m_records = ReadUnitRecords(m_services.records);
        m_looked = FindDayRecord(m_records, m_year, m_month, m_day);
        SetNumber(m_ui->lDataTime, m_looked.Time);
        SetNumber(m_ui->lDataTimes, m_looked.Times);
        ShowHour();
    }
}

void DayGraphWindow::ColumnChosen(int column)
{
    Choose(m_ui->cmHour, column, [this] { HourChosen(); });
}

std::int64_t DayGraphWindow::ColumnValue(int column) const
{
    return DayData().Hour[static_cast<std::size_t>(std::clamp(column, 0, 23))];
}

void DayGraphWindow::StoreMax(std::int64_t seconds)
{
    m_services.state.CurrentSystem.DayGraphMax =
        static_cast<std::int16_t>(std::clamp<std::int64_t>(seconds, 0, 32767));
}

std::int64_t DayGraphWindow::StoredMax() const
{
    return m_services.state.CurrentSystem.DayGraphMax;
}

} // namespace kalvora
