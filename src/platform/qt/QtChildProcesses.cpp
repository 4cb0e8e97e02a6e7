#include "platform/qt/QtChildProcesses.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace kalvora {
namespace {

// Enough for the one line a failing helper writes; a chatty one cannot fill our memory.
constexpr qsizetype kKeptErrorBytes = 4096;

void Prepare(QProcess& process, const ChildCommand& command)
{
    process.setProgram(QString::fromStdString(command.program));
    QStringList arguments;
    for (const std::string& argument : command.arguments)
        arguments << QString::fromStdString(argument);
    process.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : command.environment)
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
}

std::string LastLine(const QByteArray& bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const QByteArray trimmed = line->trimmed();
        if (!trimmed.isEmpty())
            return trimmed.toStdString();
    }
    return {};
}

// Children that outlived their owner: kept reachable, never deleted, since deleting a running
// QProcess kills it and waits.
std::vector<QProcess*>& LetGo()
{
    static auto* processes = new std::vector<QProcess*>;
    return *processes;
}

} // namespace

QtChildProcesses::QtChildProcesses(QObject* parent) : QObject(parent) {}

QtChildProcesses::~QtChildProcesses()
{
    for (QProcess* process : m_running) {
        QObject::disconnect(process, nullptr, nullptr, nullptr);
        LetGo().push_back(process);
    }
}

void QtChildProcesses::Start(const ChildCommand& command,
                             std::function<void(const ChildEnd&)> ended)
{
    auto* process = new QProcess;
    Prepare(*process, command);
    m_running.push_back(process);
    auto errors = std::make_shared<QByteArray>();
    auto finish = [this, process, ended = std::move(ended)](const ChildEnd& end) {
        std::erase(m_running, process);
        process->deleteLater();
        ended(end);
    };
    connect(process, &QProcess::readyReadStandardError, this, [process, errors] {
        errors->append(process->readAllStandardError());
        if (errors->size() > kKeptErrorBytes)
            errors->remove(0, errors->size() - kKeptErrorBytes);
    });
    connect(process, &QProcess::errorOccurred, this,
            [process, finish](QProcess::ProcessError error) {
                // Every other error is followed by finished().
                if (error == QProcess::FailedToStart)
                    finish({-1, "起動できません: " + process->program().toStdString() + " (" +
                                    process->errorString().toStdString() + ")"});
            });
    connect(process, &QProcess::finished, this,
            [process, errors, finish](int exitCode, QProcess::ExitStatus status) {
                errors->append(process->readAllStandardError());
                finish({status == QProcess::NormalExit ? exitCode : -1, LastLine(*errors)});
            });
    process->start();
}

Status QtChildProcesses::StartDetached(const ChildCommand& command)
{
    QProcess process;
    Prepare(process, command);
    // Our standard error may be a pipe someone reads to its end; the child must not hold it.
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached())
        return Fail(ENOEXEC, "起動できません: " + command.program + " (" +
                                 process.errorString().toStdString() + ")");
    return {};
}

} // namespace kalvora
