#include "forms/records/SysEditWindow.h"

#include "base/Calendar.h"
#include "records/RecordMaintenance.h"
#include "runtime/Recorder.h"
#include "runtime/Ui.h"
#include "shell/WindowCoordinator.h"
#include "shell/WindowPlacement.h"
#include "storage/RecordFile.h"
#include "storage/RegistryRecords.h"
#include "ui_SysEditWindow.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>

#include <limits>

namespace kalvora {
namespace {

constexpr const char* kOwner = "fSysEdit";

struct Range {
    int min, max;
};
constexpr std::array<Range, 6> kClockRanges = {
    {{1990, 2095}, {1, 12}, {1, 31}, {0, 23}, {0, 59}, {0, 59}}};
constexpr std::array<std::int64_t, 4> kSysBounds = {0, 2147483647, 32767, 32767};
constexpr std::array<std::int64_t, 3> kRecordBounds = {86400, 32767, 3600};

std::int32_t& Field(ClockMark& c, std::size_t i)
{
    std::array<std::int32_t*, 6> f = {&c.Year, &c.Month, &c.Day, &c.Hour, &c.Minute, &c.Second};
    return *f[i];
}

QString ItemText(std::int32_t number, const ClockMark& date)
{
    return QString::asprintf("%05d:%04d/%02d/%02d", number, date.Year, date.Month, date.Day);
}

QString Utf8(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

SysEditWindow::SysEditWindow(const SysEditServices& services, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_s(services),
      m_form(std::make_unique<::Ui::fSysEdit>())
{
    m_form->setupUi(this);
    setObjectName(QStringLiteral("fSysEdit"));
    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (std::size_t i = 0; i < 12; ++i) {
        m_sysBars[i] = findChild<QScrollBar*>(QStringLiteral("sSysEdit_%1").arg(i));
        m_sysLabels[i] = findChild<QLabel*>(QStringLiteral("lSysEdit_%1").arg(i));
        m_sysBars[i]->setRange(kClockRanges[i % 6].min, kClockRanges[i % 6].max);
        connect(m_sysBars[i], &QScrollBar::valueChanged, this, [this, i](int value) {
            m_sysLabels[i]->setNum(value);
            m_sysValues[i] = value;
        });
    }
    for (std::size_t i = 1; i <= 3; ++i) {
        m_sysBoxes[i] = findChild<QLineEdit*>(QStringLiteral("teSysEdit_%1").arg(i));
        m_sysBoxes[i]->setValidator(digits);
        connect(m_sysBoxes[i], &QLineEdit::textEdited, this, [this, i](const QString& text) {
            const QString clamped = QString::number(BoxValue(text, kSysBounds[i]));
            if (clamped != text)
                m_sysBoxes[i]->setText(clamped);
        });
    }
    for (std::size_t i = 0; i < 3; ++i) {
        m_dateBars[i] = findChild<QScrollBar*>(QStringLiteral("sRecordEdit_%1").arg(i));
        m_dateLabels[i] = findChild<QLabel*>(QStringLiteral("lRecordEdit_%1").arg(i));
        m_dateBars[i]->setRange(kClockRanges[i].min, kClockRanges[i].max);
        connect(m_dateBars[i], &QScrollBar::valueChanged, this, [this, i](int value) {
            m_dateLabels[i]->setNum(value);
            Field(m_buffer.Date, i) = value;
        });
        m_recordBoxes[i] = findChild<QLineEdit*>(QStringLiteral("teRecordEdit_%1").arg(i));
        m_recordBoxes[i]->setValidator(digits);
        // Only the user's edits reach the buffer; loading a record sets the text alone.
        connect(m_recordBoxes[i], &QLineEdit::textEdited, this,
                [this, i] { RecordBoxEdited(static_cast<int>(i)); });
    }
    // Every item has the same form, so the list need not measure each of 32 767 to lay out.
    m_form->lstRecord->setUniformItemSizes(true);
    // A font whose half-width kana are half an ideograph wide, so the report's columns line up.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setFamilies(
        {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"), fixed.family()});
    m_form->lTryCompute->setFont(fixed);
    for (int h = 0; h < 24; ++h)
        m_form->lstRecord2->addItem(QString::asprintf("%02d", h));
    connect(m_form->TStrip, &QTabWidget::currentChanged, this, &SysEditWindow::ChooseTab);
    connect(m_form->comSysEdit, &QPushButton::clicked, this, &SysEditWindow::UpdateSystem);
    connect(m_form->lstRecord, &QListWidget::currentRowChanged, this, &SysEditWindow::ChooseRecord);
    connect(m_form->lstRecord2, &QListWidget::currentRowChanged, this, &SysEditWindow::ChooseHour);
    connect(m_form->comRecordEdit, &QPushButton::clicked, this, &SysEditWindow::SaveRecord);
    connect(m_form->comRecordEdit3, &QPushButton::clicked, this, &SysEditWindow::DeleteSelected);
    connect(m_form->comReCompute_0, &QPushButton::clicked, this, [this] { RunRecompute(false); });
    connect(m_form->comReCompute_1, &QPushButton::clicked, this, [this] { RunRecompute(true); });
    connect(m_form->comRecordCheck, &QPushButton::clicked, this, &SysEditWindow::RunCheck);
    connect(m_form->comDispose, &QPushButton::clicked, this, [this] { RunRewrite(0); });
    connect(m_form->comSort, &QPushButton::clicked, this, [this] { RunRewrite(1); });
    connect(m_form->comMerge, &QPushButton::clicked, this, [this] { RunRewrite(2); });

    m_s.windows.ToggleGeneralWindows();
    LoadSystemPage();
    m_s.windows.Flags().Set(WindowFlag::SysEdit, true);
    adjustSize();
    CenterForm(*this, nullptr, false);
}

SysEditWindow::~SysEditWindow() = default;

std::int64_t SysEditWindow::BoxValue(const QString& text, std::int64_t bound)
{
    std::int64_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            continue;
        value = value * 10 + (c.unicode() - u'0');
        if (value > bound)
            return bound;
    }
    return value;
}

void SysEditWindow::closeEvent(QCloseEvent* event)
{
    if (!m_s.windows.SessionEnding())
        m_s.windows.ToggleGeneralWindows();
    m_s.windows.Flags().Set(WindowFlag::SysEdit, false);
    QWidget::closeEvent(event);
}

void SysEditWindow::ChooseTab(int index)
{
    if (index == 0)
        LoadSystemPage();
    else if (index == 1)
        ReloadRecordList();
}

void SysEditWindow::LoadSystemPage()
{
    SystemRecord& system = m_s.state.CurrentSystem;
    for (std::size_t i = 0; i < 12; ++i) {
        ClockMark& mark = i < 6 ? system.Start : system.Last;
        const std::int32_t value = Field(mark, i % 6);
        const QSignalBlocker block(m_sysBars[i]);
        if (value >= m_sysBars[i]->minimum() && value <= m_sysBars[i]->maximum())
            m_sysBars[i]->setValue(value);
        m_sysValues[i] = value;
        m_sysLabels[i]->setNum(value);
    }
    m_sysBoxes[1]->setText(QString::number(system.Time));
    m_sysBoxes[2]->setText(QString::number(system.StartingTimes));
    m_sysBoxes[3]->setText(QString::number(system.EndingTimes));
}

void SysEditWindow::UpdateSystem()
{
    if (!Ask("システムをこの設定で更新してよろしいですか？"))
        return;
    PauseTick();
    SystemRecord& system = m_s.state.CurrentSystem;
    for (std::size_t i = 0; i < 6; ++i)
        Field(system.Start, i) = m_sysValues[i];
    system.Time = static_cast<std::int32_t>(BoxValue(m_sysBoxes[1]->text(), kSysBounds[1]));
    system.StartingTimes =
        static_cast<std::int16_t>(BoxValue(m_sysBoxes[2]->text(), kSysBounds[2]));
    system.EndingTimes = static_cast<std::int16_t>(BoxValue(m_sysBoxes[3]->text(), kSysBounds[3]));
    if (auto written = m_s.registry.WriteSystem(system); !written)
        Tell("システムの記録を書き込めません: " + written.error().description);
    ResumeTick();
}

void SysEditWindow::ReloadRecordList()
{
    const QSignalBlocker block(m_form->lstRecord);
    m_form->lstRecord->clear();
    auto records = LoadRecords(m_s.fs, PersonalFile());
    if (!records) {
        Tell(records.error());
        return;
    }
    QStringList items;
    items.reserve(static_cast<qsizetype>(records->size()));
    for (std::size_t i = 0; i < records->size(); ++i)
        items.append(ItemText(static_cast<std::int32_t>(i + 1), (*records)[i].Date));
    m_form->lstRecord->addItems(items);
    m_buffer.Hour = {};
    m_loaded = false;
    if (m_form->lstRecord->count() > 0) {
        m_form->lstRecord->setCurrentRow(m_form->lstRecord->count() - 1);
        ChooseRecord(m_form->lstRecord->currentRow());
    }
}

void SysEditWindow::ChooseRecord(int row)
{
    if (row < 0)
        return;
    const std::int32_t number = m_form->lstRecord->item(row)->text().left(5).toInt();
    auto read = m_s.records.TryReadRecord(number, MeasureKind::Personal);
    if (!read) {
        m_s.records.ReportFailure(read.error());
        return;
    }
    m_buffer = *read;
    m_loaded = true;
    ShowBuffer();
}

void SysEditWindow::ShowBuffer()
{
    for (std::size_t i = 0; i < 3; ++i) {
        const QSignalBlocker block(m_dateBars[i]);
        const std::int32_t value = Field(m_buffer.Date, i);
        if (value >= m_dateBars[i]->minimum() && value <= m_dateBars[i]->maximum())
            m_dateBars[i]->setValue(value);
        m_dateLabels[i]->setNum(value);
    }
    m_recordBoxes[0]->setText(QString::number(m_buffer.Time));
    m_recordBoxes[1]->setText(QString::number(m_buffer.Times));
    const QSignalBlocker block(m_form->lstRecord2);
    m_form->lstRecord2->setCurrentRow(0);
    m_recordBoxes[2]->setText(QString::number(m_buffer.Hour[0]));
}

void SysEditWindow::ChooseHour(int row)
{
    if (row >= 0 && row < 24)
        m_recordBoxes[2]->setText(QString::number(m_buffer.Hour[static_cast<std::size_t>(row)]));
}

void SysEditWindow::RecordBoxEdited(int box)
{
    const auto i = static_cast<std::size_t>(box);
    const QString text = m_recordBoxes[i]->text();
    const std::int64_t value = BoxValue(text, kRecordBounds[i]);
    if (QString::number(value) != text)
        m_recordBoxes[i]->setText(QString::number(value));
    if (i == 0) {
        m_buffer.Time = static_cast<std::int32_t>(value);
    } else if (i == 1) {
        m_buffer.Times = static_cast<std::int16_t>(value);
    } else {
        const int hour = m_form->lstRecord2->currentRow();
        if (hour >= 0 && hour < 24)
            m_buffer.Hour[static_cast<std::size_t>(hour)] = static_cast<std::int16_t>(value);
    }
}

void SysEditWindow::SaveRecord()
{
    const ClockMark& d = m_buffer.Date;
    if (d.Month < 1 || d.Month > 12 || d.Day < 1 || d.Day > DaysInMonth(d.Year, d.Month)) {
        Tell("その月にない日付です。記録日付を確かめてください。");
        return;
    }
    PauseTick();
    auto saved = m_s.records.TrySaveDayRecord(m_buffer, MeasureKind::Personal);
    ResumeTick();
    if (!saved) {
        m_s.records.ReportFailure(saved.error());
        return;
    }
    const QString text = ItemText(*saved, d);
    if (m_form->lstRecord->findItems(text, Qt::MatchExactly).isEmpty()) {
        const QSignalBlocker block(m_form->lstRecord);
        m_form->lstRecord->addItem(text);
    }
}

void SysEditWindow::DeleteSelected()
{
    const int row = m_form->lstRecord->currentRow();
    if (row < 0 || m_form->lstRecord->currentItem() == nullptr)
        return;
    const std::string item = m_form->lstRecord->currentItem()->text().toStdString();
    if (!Ask(item + "\n" + "のレコードを削除してよろしいですか？"))
        return;
    PauseTick();
    m_s.ui.ShowProgress(kOwner, "削除");
    auto done = DeleteRecord(RecordTools{m_s.fs, m_s.ui, m_s.log}, PersonalFile(), row + 1);
    ReloadRecordList();
    m_s.ui.CloseProgress();
    ResumeTick();
    if (!done)
        Tell(done.error());
}

void SysEditWindow::RunRecompute(bool trial)
{
    if (!Ask(trial ? "ファイルやレジストリは書き換えません。試計算を開始してよろしいですか？"
                   : ">>注意<<<<<<<<\nファイルやレジストリを順次書き換えます！！　"
                     "実行後は元に戻せません。再計算を開始してよろしいですか？"))
        return;
    PauseTick();
    auto done = Recompute(RecordTools{m_s.fs, m_s.ui, m_s.log}, PersonalFile(),
                          m_s.state.CurrentSystem, trial);
    if (done && !trial) {
        m_s.state.CurrentSystem = done->system;
        // At once, not at the next save: a crash before it would leave the files and the
        // totals disagreeing.
        if (auto written = m_s.registry.WriteSystem(m_s.state.CurrentSystem); !written)
            Tell("システムの記録を書き込めません: " + written.error().description);
    }
    ResumeTick();
    if (!done) {
        Tell(done.error());
        return;
    }
    m_form->lTryCompute->setText(Utf8(done->report));
}

void SysEditWindow::RunCheck()
{
    PauseTick();
    auto done = CheckRecordFile(RecordTools{m_s.fs, m_s.ui, m_s.log}, PersonalFile());
    ResumeTick();
    if (!done)
        Tell(done.error());
}

void SysEditWindow::RunRewrite(int which)
{
    static constexpr std::array<const char*, 3> kQuestions = {"レコードを整理してよろしいですか？",
                                                              "レコードを整列してよろしいですか？",
                                                              "レコードを整合してよろしいですか？"};
    static constexpr std::array<const char*, 3> kTitles = {"レコードの整理", "レコードの整列",
                                                           "レコードの整合"};
    const auto k = static_cast<std::size_t>(which);
    if (!Ask(kQuestions[k]))
        return;
    PauseTick();
    m_s.ui.ShowProgress(kOwner, kTitles[k]);
    const RecordTools tools{m_s.fs, m_s.ui, m_s.log};
    auto done = which == 0   ? DisposeRecords(tools, PersonalFile())
                : which == 1 ? SortRecords(tools, PersonalFile())
                             : MergeRecords(tools, PersonalFile());
    m_s.ui.CloseProgress();
    ResumeTick();
    if (!done)
        Tell(done.error());
}

bool SysEditWindow::Ask(const std::string& text)
{
    return m_s.ui.MessageBox(kOwner, text, MsgStyle::YesNo | MsgStyle::Question) == MsgAnswer::Yes;
}

void SysEditWindow::Tell(const std::string& text)
{
    m_s.ui.MessageBox(kOwner, text, MsgStyle::OkOnly | MsgStyle::Exclamation);
}

std::string SysEditWindow::PersonalFile() const
{
    return m_s.locations.DataPath("Kalvo.KVD", MeasureKind::Personal);
}

void SysEditWindow::PauseTick()
{
    if (m_s.host != nullptr)
        m_s.host->StopTimer();
}

void SysEditWindow::ResumeTick()
{
    // Today's record as the file now holds it, so the next save does not undo the change.
    RunState& state = m_s.state;
    auto today = m_s.records.TryFindRecord(state.CurrentDay.Date, MeasureKind::Personal);
    if (today) {
        state.CurrentDay = today->number > 0 ? today->record : [&] {
            DayRecord blank;
            blank.Date = state.CurrentDay.Date;
            return blank;
        }();
        state.PersonalDayUnread.reset();
    }
    if (m_s.host != nullptr)
        m_s.host->StartTimer();
}

} // namespace kalvora
