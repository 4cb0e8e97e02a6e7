#include "platform/qt/SoundHelperLink.h"

#include "platform/SoundProtocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTimer>

namespace kalvora {

SoundHelperLink::SoundHelperLink(QString program, std::function<void()> died,
                                 std::function<void(const std::string&)> notice, QObject* parent)
    : QObject(parent), m_program(std::move(program)), m_died(std::move(died)),
      m_notice(std::move(notice))
{
}

void SoundHelperLink::PassOn(const std::string& notice)
{
    // Queued: the receiver may well send a request of its own.
    if (m_notice)
        QTimer::singleShot(0, this, [this, notice] { m_notice(notice); });
}

void SoundHelperLink::ReadBetweenRequests()
{
    if (m_inRequest || !m_process)
        return; // the request reads its own answer and what came before it
    m_pending += m_process->readAllStandardOutput();
    for (auto end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const std::string line = m_pending.left(end).toStdString();
        m_pending.remove(0, end + 1);
        switch (ClassifyHelperLine(line)) {
        case HelperLine::Notice: PassOn(line); break;
        case HelperLine::Bye: m_leaving = true; break;
        case HelperLine::Answer: break; // late, to a request that gave up on it
        }
    }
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
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        if (process == m_process)
            ReadBetweenRequests();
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
    m_inRequest = true;
    auto answer = RequestOnce(line, timeoutMs);
    m_inRequest = false;
    // A notice read together with the answer gets no signal of its own.
    if (m_pending.contains('\n'))
        QTimer::singleShot(0, this, [this] { ReadBetweenRequests(); });
    return answer;
}

Result<std::string> SoundHelperLink::RequestOnce(const std::string& line, int timeoutMs)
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
            PassOn(*answer); // a notice: not the answer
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
