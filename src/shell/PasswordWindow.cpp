#include "shell/PasswordWindow.h"

#include "runtime/OpenWindowFlags.h"
#include "runtime/PasswordLock.h"
#include "runtime/RunState.h"
#include "shell/WindowPlacement.h"
#include "shell/WindowRegistry.h"
#include "ui_PasswordWindow.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace kalvora {
namespace {

QFont JapaneseFont(QFont font, const QString& family, const QString& installed,
                   std::optional<int> points = std::nullopt)
{
    font.setFamilies({family, installed});
    if (points)
        font.setPointSize(*points);
    return font;
}

// The numeric value of a half; a run of digits too long for any integer is certainly too big.
qint64 HalfValue(const QString& text)
{
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : PasswordWindow::kMaxHalf + 1;
}

bool IsDigitKey(const QKeyEvent& key)
{
    const QString text = key.text();
    const bool chord =
        (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) !=
        Qt::NoModifier;
    return !chord && text.size() == 1 && text.at(0) >= QLatin1Char('0') &&
           text.at(0) <= QLatin1Char('9');
}

} // namespace

PasswordWindow::PasswordWindow(RunState& state, Ui& ui, OpenWindowFlags& flags, QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<::Ui::fPassWord>()), m_state(&state), m_messages(&ui),
      m_flags(&flags)
{
    Setup();
    m_flags->Set(WindowFlag::PassWord, true);
    // Only lock mode shows a box of its own, found by this name.
    WindowRegistry::Register(*this);
}

PasswordWindow::PasswordWindow(QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<::Ui::fPassWord>()), m_tag(InputTag())
{
    Setup();
    for (std::size_t half = 0; half < 2; ++half) {
        m_bars[half]->setValue(0);
        m_texts[half]->clear();
    }
}

PasswordWindow::~PasswordWindow()
{
    ClearFlag();
    WindowRegistry::Unregister(*this);
}

void PasswordWindow::Setup()
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_texts = {m_ui->tePass_0, m_ui->tePass_1};
    m_bars = {m_ui->HScr_0, m_ui->HScr_1};

    m_ui->Label1->setFont(JapaneseFont(m_ui->Label1->font(), QStringLiteral("ＭＳ Ｐゴシック"),
                                       QStringLiteral("IPAPGothic")));
    // Pasted or dropped text passes no key filter; the validator keeps it to digits as well.
    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (std::size_t half = 0; half < 2; ++half) {
        QLineEdit* text = m_texts[half];
        text->setFont(JapaneseFont(text->font(), QStringLiteral("ＭＳ ゴシック"),
                                   QStringLiteral("IPAGothic"), 12));
        // Wide enough for a half and the digit typed past it; the bar takes the rest.
        text->setFixedWidth(QFontMetrics(text->font()).horizontalAdvance(QStringLiteral("00000")) +
                            text->sizeHint().height());
        text->setValidator(digits);
        text->setAttribute(Qt::WA_InputMethodEnabled, false);
        text->installEventFilter(this);
        connect(text, &QLineEdit::textChanged, this, [this, half] { TextChanged(half); });
        connect(m_bars[half], &QScrollBar::valueChanged, this,
                [this, half](int value) { BarChanged(half, value); });
    }
    connect(m_ui->comEnter, &QPushButton::clicked, this, &PasswordWindow::Enter);
    setFixedSize(sizeHint());
}

void PasswordWindow::SetPrompt(const QString& prompt)
{
    m_ui->Label1->setText(prompt);
    setFixedSize(sizeHint());
}

std::int32_t PasswordWindow::EnteredNumber() const
{
    return static_cast<std::int32_t>(HalfValue(m_texts[0]->text()) * (kMaxHalf + 1) +
                                     HalfValue(m_texts[1]->text()));
}

void PasswordWindow::TextChanged(std::size_t half)
{
    QLineEdit* text = m_texts[half];
    const qint64 value = HalfValue(text->text());
    if (value > kMaxHalf) {
        // Changes the text again, and that change moves the bar.
        text->setText(QString::number(kMaxHalf));
        return;
    }
    m_bars[half]->setValue(static_cast<int>(value));
}

void PasswordWindow::BarChanged(std::size_t half, int value)
{
    // Leading zeros and an empty half already agree with their bar; leave the typing alone.
    if (HalfValue(m_texts[half]->text()) != value)
        m_texts[half]->setText(QString::number(value));
}

bool PasswordWindow::eventFilter(QObject* watched, QEvent* event)
{
    for (std::size_t half = 0; half < 2; ++half) {
        if (watched != m_texts[half])
            continue;
        if (event->type() == QEvent::FocusIn) {
            // After the mouse press that gave the focus, which would place the cursor instead.
            QTimer::singleShot(0, m_texts[half], &QLineEdit::selectAll);
        } else if (event->type() == QEvent::KeyPress) {
            return FilterKey(half, static_cast<const QKeyEvent&>(*event));
        }
    }
    return QDialog::eventFilter(watched, event);
}

// True swallows the key.
bool PasswordWindow::FilterKey(std::size_t half, const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        if (half == 0)
            m_texts[1]->setFocus(Qt::TabFocusReason);
        else
            m_ui->comEnter->setFocus(Qt::TabFocusReason);
        return true;
    }
    // Backspace, Delete and keys that type nothing (arrows, Tab, Home) edit or move only.
    if (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete || key.text().isEmpty())
        return false;
    return !IsDigitKey(key);
}

void PasswordWindow::Enter()
{
    const std::int32_t number = EnteredNumber();
    if (IsInputMode()) {
        m_result = number;
        accept();
        return;
    }
    if (!EnterPassword(*m_state, number, *m_messages)) {
        m_texts[0]->setFocus(Qt::OtherFocusReason);
        return;
    }
    accept();
}

void PasswordWindow::done(int result)
{
    ClearFlag();
    // Closed is gone, even while its deletion waits: the next command opens a fresh window.
    WindowRegistry::Unregister(*this);
    QDialog::done(result);
}

void PasswordWindow::ClearFlag()
{
    if (m_flags != nullptr)
        m_flags->Set(WindowFlag::PassWord, false);
    m_flags = nullptr;
}

PasswordWindow* ShowPasswordLock(RunState& state, Ui& ui, OpenWindowFlags& flags)
{
    auto* window = qobject_cast<PasswordWindow*>(WindowRegistry::Find(QStringLiteral("fPassWord")));
    if (window == nullptr || window->IsInputMode()) {
        window = new PasswordWindow(state, ui, flags);
        window->setAttribute(Qt::WA_DeleteOnClose);
        CenterForm(*window, nullptr, false);
        // The message window stays on top; asked for now, this one must come above it.
        SetTopmost(*window);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

std::optional<std::int32_t> AskPasswordNumber(QWidget* owner, const QString& prompt)
{
    QPointer<PasswordWindow> window = new PasswordWindow(owner);
    if (!prompt.isEmpty())
        window->SetPrompt(prompt);
    window->setWindowModality(Qt::ApplicationModal);
    CenterForm(*window, owner, true);
    window->exec();
    // The owner may have gone meanwhile, taking the window with it.
    if (window == nullptr)
        return std::nullopt;
    const std::optional<std::int32_t> result = window->Result();
    delete window.data();
    return result;
}

} // namespace kalvora
