#include "platform/qt/SoundHelperLink.h"

#include "platform/SoundProtocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>

namespace kalvora {

SoundHelperLink::SoundHelperLink(QString program, std::function<void()> died, QObject* parent)
    : QObject(parent), m_program(std::move(program)), m_died(std::move(died))
{
}

SoundHelperLink::~SoundHelperLink()
{
    if (m_process) {
        m_leaving = true;
        m_process->closeWriteChannel(); // its input ends: it leaves
        if (!m_process->waitForFinished(500))
            m_process->kill();
        m_process->waitForFinished(200);
    }
}

QString SoundHelperLink::DefaultProgram()
{
    const QByteArray own = qgetenv("KALVORA_SOUND_HELPER");
    if (!own.isEmpty())
        return QString::fromLocal8Bit(own);
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kalvo-sound");
}

Status SoundHelperLink::Start(int timeoutMs)
{
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(100);
        m_process->deleteLater();
    }
    m_pending.clear();
    m_leaving = false;
    m_process = new QProcess(this);
    // Its diagnostics go where ours do; answers come on its standard output only.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcess* process = m_process;
    connect(process, &QProcess::finished, this, [this, process] {
        if (process != m_process)
            return;
        // Leaving when idle is its own business; anything else is a death to report.
        m_pending += process->readAllStandardOutput();
        const bool goodbye = m_pending.startsWith("BYE\n") || m_pending.contains("\nBYE\n");
        m_pending.clear();
        if (!m_leaving && !goodbye && m_died)
            m_died();
        m_leaving = true;
    });
    m_process->start(m_program, {});
    if (!m_process->waitForStarted(timeoutMs)) {
        m_process->deleteLater();
        m_process = nullptr;
        return Fail(kLinkCannotStart, "kalvo-sound");
    }
    return {};
}

Result<std::string> SoundHelperLink::ReadLine(qint64 deadline)
{
    for (;;) {
        if (const auto end = m_pending.indexOf('\n'); end >= 0) {
            std::string line = m_pending.left(end).toStdString();
            m_pending.remove(0, end + 1);
            return line;
        }
        m_pending += m_process->readAllStandardOutput();
        if (m_pending.contains('\n'))
            continue;
        const qint64 left = deadline - QDeadlineTimer::current().deadline();
        if (m_process->state() == QProcess::NotRunning)
            return Fail(kLinkDied, "kalvo-sound");
        if (left <= 0)
            return Fail(kLinkTimedOut, "kalvo-sound");
        if (!m_process->waitForReadyRead(static_cast<int>(left)) &&
            m_process->bytesAvailable() == 0 && m_process->state() == QProcess::NotRunning)
            return Fail(kLinkDied, "kalvo-sound");
    }
}

Result<std::string> SoundHelperLink::Request(const std::string& line, int timeoutMs)
{
    const qint64 deadline = QDeadlineTimer::current().deadline() + timeoutMs;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_process || m_process->state() == QProcess::NotRunning) {
            const qint64 left = deadline - QDeadlineTimer::current().deadline();
            if (auto started = Start(static_cast<int>(std::max<qint64>(left, 1))); !started)
                return std::unexpected(started.error());
        }
        m_process->write(QByteArray::fromStdString(line + "\n"));
        for (;;) {
            auto answer = ReadLine(deadline);
            if (!answer) {
                if (answer.error().code == kLinkDied && m_leaving)
                    break; // it was on its way out: ask a new one
                if (answer.error().code == kLinkTimedOut) {
                    // An answer that comes late would be taken for the next one's.
                    m_leaving = true;
                    m_process->kill();
                }
                return answer;
            }
            const HelperLine kind = ClassifyHelperLine(*answer);
            if (kind == HelperLine::Bye) {
                // It left before it read our line: start a new one and ask again.
                m_leaving = true;
                m_process->waitForFinished(200);
                break;
            }
            if (kind == HelperLine::Answer)
                return answer;
            // A notice ("END …"): not the answer.
        }
        if (m_process) {
            m_process->disconnect(this);
            m_process->deleteLater();
            m_process = nullptr;
        }
    }
    return Fail(kLinkDied, "kalvo-sound");
}

} // namespace kalvora
