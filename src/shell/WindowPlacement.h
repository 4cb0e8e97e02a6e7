#pragma once

class QWidget;

namespace kalvora {

// Centres the form over its owner, or over the screen when overOwner is false, a little above
// the middle: the free height is reduced by a tenth of the owner's (screen's) height. Sizes and
// places are those of the frames the window manager draws; a form not framed yet is placed by
// the frame of the last window like it and placed again once its own frame is known. An owner
// that is null or not shown is replaced by the screen, so the form never lands where nobody sees.
void CenterForm(QWidget& form, const QWidget* owner, bool overOwner);

// Puts the form into the stay-on-top band or takes it out, keeping its position and size.
void SetTopmost(QWidget& form, bool topmost = true);

} // namespace kalvora
