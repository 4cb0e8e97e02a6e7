#include "shell/FontRelease.h"

#include "shell/WindowRegistry.h"

#include <QFile>
#include <QFontDatabase>
#include <QString>
#include <QTimer>

#include <fontconfig/fontconfig.h>
#include <malloc.h>

namespace kalvora {
namespace {

// Some font file of this machine, as Qt's own font database finds it.
QString AnyFontFile()
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (pattern == nullptr)
        return {};
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    QString path;
    FcChar8* file = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = QFile::decodeName(reinterpret_cast<const char*>(file));
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
}

} // namespace

void ReleaseFontCaches()
{
    // A change of the font database is the one public way to make Qt clear its font cache;
    // adding an application font and taking it away again is such a change and leaves the
    // fonts as they were.
    const QString file = AnyFontFile();
    if (file.isEmpty())
        return;
    if (const int id = QFontDatabase::addApplicationFont(file); id >= 0)
        QFontDatabase::removeApplicationFont(id);
    // The engines and glyph caches were the better part of the heap the windows used; without
    // this the allocator keeps the pages.
    ::malloc_trim(0);
}

namespace {
// Windows handed to ReleaseFontCachesAfter that are still there.
int g_drawingWindows = 0;
} // namespace

void ReleaseFontCachesWhenQuiet()
{
    if (g_drawingWindows > 0 || WindowRegistry::Find(std::string_view("fMSG")) != nullptr)
        return;
    ReleaseFontCaches();
}

void ReleaseFontCachesAfter(QObject& window)
{
    ++g_drawingWindows;
    QObject::connect(&window, &QObject::destroyed, [] {
        --g_drawingWindows;
        QTimer::singleShot(0, [] { ReleaseFontCachesWhenQuiet(); });
    });
}

} // namespace kalvora
