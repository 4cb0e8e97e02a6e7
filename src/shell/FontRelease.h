#pragma once

class QObject;

namespace kalvora {

// Lets Qt drop the fonts it has loaded; they come back by themselves when text is drawn again.
// Qt evicts no font engine while its cache stays under 4 MiB, so the Japanese fonts drawn once
// at start (files of 6 MB each) would otherwise stay mapped for the whole run. Call it once the
// windows that drew are gone: a font that a live widget draws again stays with that widget.
// Only the first call frees everything: what a font object that lives on (the application's
// font, say) loads after a call stays with that object, out of reach of the next one. The heap
// the fonts leave free goes back to the system.
void ReleaseFontCaches();

// ReleaseFontCaches, unless a window handed to ReleaseFontCachesAfter is still there (what it
// draws after a release would stay with the long-lived font objects) or the message window is
// (it asks itself when it goes).
void ReleaseFontCachesWhenQuiet();

// Holds the release back while `window` lives and asks for it once it is gone: for a window
// that draws at the start, after the splash.
void ReleaseFontCachesAfter(QObject& window);

} // namespace kalvora
