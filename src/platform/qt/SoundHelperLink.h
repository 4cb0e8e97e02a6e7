#pragma once

#include "platform/SoundLink.h"

#include <QObject>
#include <QProcess>
#include <QString>

#include <functional>

namespace kalvora {

// The recorder's end of the pipe to kalvo-sound. Started by the first request; a helper that
// said "BYE" is started again by the next one. Every wait is bounded by the caller's time-out.
class SoundHelperLink final : public QObject, public SoundLink {
    Q_OBJECT
public:
    // `died` is told when the helper ends without saying goodbye (a crash, a kill); `notice`
    // receives each notice line of the helper, from the event loop, never inside a request.
    SoundHelperLink(QString program, std::function<void()> died,
                    std::function<void(const std::string&)> notice = {}, QObject* parent = nullptr);
    ~SoundHelperLink() override;

    Result<std::string> Request(const std::string& line, int timeoutMs) override;

    // kalvo-sound beside the running program, or $KALVORA_SOUND_HELPER.
    static QString DefaultProgram();

private:
    Status Start(int timeoutMs);
    Result<std::string> RequestOnce(const std::string& line, int timeoutMs);
    // The next line from the helper, or an empty optional at the deadline or its end.
    Result<std::string> ReadLine(qint64 deadline);
    // Lines the helper wrote while no request waited for them.
    void ReadBetweenRequests();
    void PassOn(const std::string& notice);

    QString m_program;
    std::function<void()> m_died;
    std::function<void(const std::string&)> m_notice;
    bool m_inRequest = false;
    QProcess* m_process = nullptr;
    QByteArray m_pending;
    bool m_leaving = false; // it said BYE, or we end it
};

} // namespace kalvora
