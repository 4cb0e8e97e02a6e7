#include "shell/QtUi.h"

#include "shell/FontRelease.h"
#include "shell/InputBox.h"
#include "shell/WindowPlacement.h"
#include "shell/WindowRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <utility>

namespace kalvora {
namespace {

QString ToQString(const std::string& text)
{
    return QString::fromStdString(text);
}

std::vector<QMessageBox::StandardButton> ButtonsFor(int style)
{
    switch (style & MsgStyle::ButtonMask) {
    case MsgStyle::OkCancel: return {QMessageBox::Ok, QMessageBox::Cancel};
    case MsgStyle::YesNoCancel: return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case MsgStyle::YesNo: return {QMessageBox::Yes, QMessageBox::No};
    default: return {QMessageBox::Ok};
    }
}

QMessageBox::Icon IconFor(int style)
{
    switch (style & MsgStyle::IconMask) {
    case MsgStyle::Critical: return QMessageBox::Critical;
    case MsgStyle::Question: return QMessageBox::Question;
    case MsgStyle::Exclamation: return QMessageBox::Warning;
    case MsgStyle::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// What Esc or the close box answer: Cancel where there is one, otherwise No, otherwise OK.
int EscapeAnswer(int style)
{
    switch (style & MsgStyle::ButtonMask) {
    case MsgStyle::OkCancel:
    case MsgStyle::YesNoCancel: return MsgAnswer::Cancel;
    case MsgStyle::YesNo: return MsgAnswer::No;
    default: return MsgAnswer::Ok;
    }
}

int AnswerFor(QMessageBox::StandardButton button, int style)
{
    switch (button) {
    case QMessageBox::Ok: return MsgAnswer::Ok;
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    default: return EscapeAnswer(style);
    }
}

// The Japanese texts come from Qt's translation; these stand in when it is not installed.
void EnsureJapaneseText(QAbstractButton& button, QMessageBox::StandardButton which)
{
    struct Fallback {
        QMessageBox::StandardButton button;
        const char* english;
        const char* japanese;
    };
    static constexpr std::array<Fallback, 3> kFallbacks{{
        {QMessageBox::Yes, "&Yes", "はい(&Y)"},
        {QMessageBox::No, "&No", "いいえ(&N)"},
        {QMessageBox::Cancel, "Cancel", "キャンセル"},
    }};
    for (const Fallback& fallback : kFallbacks)
        if (fallback.button == which && button.text() == QLatin1String(fallback.english))
            button.setText(QString::fromUtf8(fallback.japanese));
}

Qt::CursorShape ShapeFor(int pointer)
{
    switch (pointer) {
    case 2: return Qt::CrossCursor;
    case 3: return Qt::IBeamCursor;
    case 5:
    case 15: return Qt::SizeAllCursor;
    case 6: return Qt::SizeBDiagCursor;
    case 7: return Qt::SizeVerCursor;
    case 8: return Qt::SizeFDiagCursor;
    case 9: return Qt::SizeHorCursor;
    case 10: return Qt::UpArrowCursor;
    case kPointerHourglass: return Qt::WaitCursor;
    case 12: return Qt::ForbiddenCursor;
    case 13: return Qt::BusyCursor;
    case 14: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

QtUi::QtUi(OpenWindowFlags& flags, SystemSource system, JournalSink journal)
    : m_flags(flags), m_system(std::move(system)), m_journal(std::move(journal))
{
}

QtUi::~QtUi()
{
    if (m_message != nullptr) {
        MessageWindow* window = m_message;
        window->close();
        delete window;
    }
    ResetPointer();
}

void QtUi::ShowMessage(const std::optional<std::string>& text, std::optional<int> closeMs)
{
    const QString line = MessageWindow::NormalizeLineEnds(ToQString(text.value_or(std::string())));
    if (m_message == nullptr) {
        m_message = new MessageWindow(m_flags, m_system);
        connect(m_message, &MessageWindow::Closed, this, &QtUi::MessageClosed);
        // Its lines are what a quiet run draws; once the window is gone its fonts may go too.
        connect(m_message, &QObject::destroyed, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (m_message == nullptr)
                    ReleaseFontCaches();
            });
        });
    }
    m_message->ShowLine(line, closeMs);
    if (m_journal)
        m_journal(line.toStdString());
}

void QtUi::MessageClosed()
{
    // The window deletes itself later; from now on the next line needs a fresh one.
    m_message = nullptr;
    emit MessageWindowClosed();
}

bool QtUi::WaitMessageClosed(int timeoutMs)
{
    if (m_message == nullptr)
        return true;
    QEventLoop loop;
    connect(this, &QtUi::MessageWindowClosed, &loop, &QEventLoop::quit);
    QTimer limit;
    if (timeoutMs >= 0) {
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(timeoutMs);
    }
    loop.exec();
    return m_message == nullptr;
}

void QtUi::RunModal(QDialog& dialog)
{
    if (m_askingEnded)
        return; // never shown, so it answers as Esc does
    if (m_modalHook) {
        // Runs inside the dialog's own event loop, once it is up.
        QTimer::singleShot(0, &dialog, [hook = m_modalHook, &dialog] { hook(dialog); });
    }
    m_openModals.emplace_back(&dialog);
    dialog.exec();
    std::erase_if(m_openModals,
                  [&dialog](const QPointer<QDialog>& d) { return d.isNull() || d == &dialog; });
}

void QtUi::EndAsking()
{
    m_askingEnded = true;
    // A copy: rejecting ends the dialog's loop only once control returns to it.
    const std::vector<QPointer<QDialog>> open = m_openModals;
    for (const QPointer<QDialog>& dialog : open)
        if (dialog)
            dialog->reject();
}

int QtUi::MessageBox(const std::string& owner, const std::string& text, int style,
                     const std::string& title)
{
    QPointer<QMessageBox> box = new QMessageBox(WindowRegistry::Find(owner));
    box->setWindowTitle(ToQString(title));
    // Plain text always: a message naming "<なし>" must not be taken for markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(MessageWindow::NormalizeLineEnds(ToQString(text)));
    box->setIcon(IconFor(style));

    const std::vector<QMessageBox::StandardButton> buttons = ButtonsFor(style);
    for (const QMessageBox::StandardButton which : buttons)
        EnsureJapaneseText(*box->addButton(which), which);
    const auto defaultIndex = static_cast<std::size_t>((style >> 8) & 0x3);
    box->setDefaultButton(buttons[defaultIndex < buttons.size() ? defaultIndex : 0]);
    box->setEscapeButton(box->button(buttons.size() == 2 ? buttons[1] : buttons.back()));

    box->setWindowModality(Qt::ApplicationModal);
    // The message window stays on top; a modal box under it could never be answered.
    if ((style & MsgStyle::SystemModal) != 0 || m_message != nullptr)
        box->setWindowFlag(Qt::WindowStaysOnTopHint);

    RunModal(*box);
    // The owner may have been destroyed meanwhile, taking the box with it.
    if (box == nullptr)
        return EscapeAnswer(style);
    const int answer = AnswerFor(box->standardButton(box->clickedButton()), style);
    delete box.data();
    return answer;
}

void QtUi::ShowProgress(const std::string& owner, const std::string& title, bool closeFirst)
{
    m_progress.Show(WindowRegistry::Find(owner), ToQString(title), closeFirst);
}

void QtUi::BeginStage(const std::string& text)
{
    m_progress.BeginStage(ToQString(text));
}

void QtUi::SetStageText(const std::string& text)
{
    m_progress.SetStageText(ToQString(text));
}

void QtUi::SetProgress(std::optional<int> value, std::optional<int> min, std::optional<int> max)
{
    m_progress.SetProgress(value, min, max);
}

void QtUi::EndStage()
{
    m_progress.EndStage();
}

void QtUi::CloseProgress()
{
    m_progress.Close();
}

std::string QtUi::AskText(const std::string& owner, const std::string& prompt,
                          const std::string& defaultText, const std::string& cancelValue)
{
    QWidget* ownerWindow = WindowRegistry::Find(owner);
    QPointer<InputBox> box = new InputBox(ownerWindow);
    box->Prepare(ToQString(prompt), ToQString(defaultText), ToQString(cancelValue));
    CenterForm(*box, ownerWindow, true);

    RunModal(*box);
    if (box == nullptr)
        return cancelValue;
    std::string answer = box->Result().toStdString();
    delete box.data();
    return answer;
}

void QtUi::PushPointer(int pointer)
{
    m_pointerStack.push_back(m_pointer);
    ApplyPointer(pointer);
}

void QtUi::PopPointer()
{
    if (m_pointerStack.empty()) {
        ApplyPointer(kPointerDefault);
        return;
    }
    const int previous = m_pointerStack.back();
    m_pointerStack.pop_back();
    ApplyPointer(previous);
}

void QtUi::ResetPointer()
{
    m_pointerStack.clear();
    ApplyPointer(kPointerDefault);
}

void QtUi::ApplyPointer(int pointer)
{
    m_pointer = pointer;
    // One override of our own at most, so pointers set by others stay where they are.
    if (pointer == kPointerDefault) {
        if (m_overrideCursorSet)
            QApplication::restoreOverrideCursor();
        m_overrideCursorSet = false;
        return;
    }
    const QCursor cursor(ShapeFor(pointer));
    if (m_overrideCursorSet)
        QApplication::changeOverrideCursor(cursor);
    else
        QApplication::setOverrideCursor(cursor);
    m_overrideCursorSet = true;
}

} // namespace kalvora
