#include "shell/WindowPlacement.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <optional>

namespace kalvora {
namespace {

constexpr double kTwipsPerPixel = 15.0;
// A window manager frames a new window well within this; later changes are the user's.
constexpr int kSettleMs = 3000;

// Half of the free space, the difference rounded to whole twips first as positions were kept.
int HalfOffset(double freePixels)
{
    const double twips = std::round(freePixels * kTwipsPerPixel);
    return static_cast<int>(std::lround(twips / 2.0 / kTwipsPerPixel));
}

QRect ScreenArea(const QWidget& form)
{
    const QScreen* screen = form.screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect(0, 0, 640, 480);
}

// The frame's top left corner for a frame of this outer size.
QPoint FramePosition(const QRect& area, const QSize& outer)
{
    return {area.left() + HalfOffset(area.width() - outer.width()),
            area.top() + HalfOffset(area.height() - outer.height() - area.height() * 0.1)};
}

// The frame the window manager has drawn around the shown form; nullopt before it is shown.
std::optional<QMargins> DrawnFrame(const QWidget& form)
{
    const QWindow* window = form.windowHandle();
    if (!form.isVisible() || window == nullptr || window->handle() == nullptr)
        return std::nullopt;
    return window->frameMargins();
}

// Frame included; QWidget::frameGeometry may still hold the frame of before the window manager
// drew it.
QRect OuterGeometry(const QWidget& form)
{
    const std::optional<QMargins> drawn = DrawnFrame(form);
    return drawn ? form.geometry().marginsAdded(*drawn) : form.frameGeometry();
}

// The frames last drawn around a window of each type, and around any window: a window not
// shown yet is expected to get the same.
struct SeenFrames {
    QHash<int, QMargins> byKind;
    QMargins last;
};
SeenFrames& Seen()
{
    static SeenFrames frames;
    return frames;
}

int KindOf(const QWidget& form)
{
    return static_cast<int>(form.windowType());
}

void Remember(const QWidget& form, const QMargins& frame)
{
    Seen().byKind.insert(KindOf(form), frame);
    Seen().last = frame;
}

QMargins ExpectedFrame(const QWidget& form)
{
    if (const std::optional<QMargins> drawn = DrawnFrame(form))
        return *drawn;
    return Seen().byKind.value(KindOf(form), Seen().last);
}

void Place(QWidget& form, const QPoint& frameTopLeft)
{
    if (const std::optional<QMargins> drawn = DrawnFrame(form)) {
        // The inside goes where the frame leaves room for it.
        form.setGeometry(QRect(frameTopLeft + QPoint(drawn->left(), drawn->top()), form.size()));
        return;
    }
    // Until it is shown, Qt keeps a window's position as the place of its frame.
    form.move(frameTopLeft);
}

// A window placed before it is shown is placed by a guess of its frame; once the window
// manager has framed it, it is placed again by the real frame, with the size it was centred by
// (a window that grows on its first show keeps its top, as one resized after loading does).
// Ends when the window is framed or a few seconds after the show.
class FramePlacer : public QObject {
public:
    FramePlacer(QWidget& form, const QRect& area)
        : QObject(&form), m_form(form), m_area(area), m_frame(ExpectedFrame(form)),
          m_size(form.size())
    {
        setObjectName(Name());
        form.installEventFilter(this);
    }

    static QString Name() { return QStringLiteral("FramePlacer"); }

    QPoint Target() const { return FramePosition(m_area, m_size.grownBy(m_frame)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == &m_form && type == QEvent::Show && m_form.windowHandle() != nullptr &&
            m_window == nullptr) {
            // Some platforms give the frame with the first exposure and move nothing.
            m_window = m_form.windowHandle();
            m_window->installEventFilter(this);
        }
        if ((watched == &m_form &&
             (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)) ||
            (watched == m_window && type == QEvent::Expose))
            Check();
        return false;
    }

private:
    void Check()
    {
        const std::optional<QMargins> drawn = DrawnFrame(m_form);
        if (!drawn || m_done)
            return;
        if (!m_shown.isValid())
            m_shown.start();
        else if (m_shown.elapsed() > kSettleMs)
            return Done();
        // No frame yet is no news: the window manager draws it a moment after the show. Once
        // it has, the frame goes where it belongs, whatever the manager (or a position still
        // waiting to be taken for the frame's) would make of the first place.
        if (drawn->isNull())
            return;
        Remember(m_form, *drawn);
        m_frame = *drawn;
        Place(m_form, Target());
        Done();
    }

    void Done()
    {
        m_done = true;
        deleteLater();
    }

    QWidget& m_form;
    QRect m_area;
    QMargins m_frame;
    QSize m_size;
    QElapsedTimer m_shown;
    bool m_done = false;
    QPointer<QWindow> m_window;
};

} // namespace

void CenterForm(QWidget& form, const QWidget* owner, bool overOwner)
{
    const bool useOwner = overOwner && owner != nullptr && owner->isVisible();
    const QRect area = useOwner ? OuterGeometry(*owner) : ScreenArea(form);

    // One placer at a time: the newest place is the one wanted.
    for (QObject* old :
         form.findChildren<QObject*>(FramePlacer::Name(), Qt::FindDirectChildrenOnly))
        delete old;
    if (const std::optional<QMargins> drawn = DrawnFrame(form); drawn && !drawn->isNull()) {
        Place(form, FramePosition(area, form.size().grownBy(*drawn)));
        return;
    }
    Place(form, (new FramePlacer(form, area))->Target());
}

void SetTopmost(QWidget& form, bool topmost)
{
    if (form.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost)
        return;

    // Changing window flags re-creates the native window and hides it; put it back as it was.
    const bool visible = form.isVisible();
    const QPoint position = form.pos();
    const QSize size = form.size();
    const Qt::WindowStates state = form.windowState();
    form.setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (!visible)
        return;
    form.move(position);
    form.resize(size);
    form.setWindowState(state);
    form.show();
}

} // namespace kalvora
