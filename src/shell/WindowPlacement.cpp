#include "shell/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace kalvora {
namespace {

constexpr double kTwipsPerPixel = 15.0;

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

} // namespace

void CenterForm(QWidget& form, const QWidget* owner, bool overOwner)
{
    const bool useOwner = overOwner && owner != nullptr && owner->isVisible();
    const QRect area = useOwner ? owner->frameGeometry() : ScreenArea(form);
    const QSize size = form.frameGeometry().size();

    const int left = area.left() + HalfOffset(area.width() - size.width());
    const int top = area.top() + HalfOffset(area.height() - size.height() - area.height() * 0.1);
    form.move(left, top);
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
