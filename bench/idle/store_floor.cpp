// The bare tray program (an icon, a 500 ms timer, the tip refreshed when the wall-clock second
// changes) plus the one settings-store transaction of a counted second, and nothing else. Run
// beside kalvo and the plain tray program under the idle-cost script, it shows how much of
// kalvo's idle cost the store's commit alone takes on the machine at hand.
//
// The store is Registry.db in the program folder, as the recorder writes it: WAL,
// synchronous=NORMAL, one transaction with the public total and the two changed keys of the
// personal system record.
#include "storage/Locations.h"
#include "storage/SqliteSettingsStore.h"

#include <QApplication>
#include <QColor>
#include <QDateTime>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

QIcon Dot()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf5, 0x9e, 0x0b));
    painter.drawEllipse(3, 3, 26, 26);
    painter.end();
    return QIcon(pixmap);
}

// Where kalvo keeps its store, so the two rows write the same kind of file.
std::string StorePath()
{
    const std::string folder = kalvora::ResolveProgramFolder();
    std::error_code ignored; // a folder that cannot be made shows as the store failing to open
    std::filesystem::create_directories(folder, ignored);
    return folder + "Registry.db";
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    auto store = kalvora::SqliteSettingsStore::Open(StorePath());
    if (!store) {
        std::fprintf(stderr, "store_floor: %s\n", store.error().description.c_str());
        return 1;
    }

    QSystemTrayIcon tray(Dot());
    tray.setToolTip(QStringLiteral("store floor"));
    tray.show();

    const std::string publicSection = "PublicSystem";
    const std::string systemSection = "Personal\\floor\\System";
    std::int64_t total = 0;
    qint64 lastSecond = -1;
    QTimer timer;
    timer.setInterval(500);
    QObject::connect(&timer, &QTimer::timeout, &tray, [&] {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        if (now == lastSecond)
            return;
        lastSecond = now;
        ++total;
        tray.setToolTip(QStringLiteral("store floor %1").arg(total));
        const kalvora::SettingValues publicValues{{"Time", std::to_string(total)}};
        const kalvora::SettingValues systemValues{{"LastSecond", std::to_string(now % 60)},
                                                  {"Time", std::to_string(total)}};
        if (auto saved = (*store)->SaveSections(
                {{publicSection, publicValues}, {systemSection, systemValues}});
            !saved)
            std::fprintf(stderr, "store_floor: %s\n", saved.error().description.c_str());
    });
    timer.start();
    return app.exec();
}
