#pragma once

#include "platform/Process.h"

#include <QObject>

#include <vector>

class QProcess;

namespace kalvora {

// Children through QProcess, whose end arrives as a signal: nothing polls while they run.
class QtChildProcesses final : public QObject, public ChildProcesses {
    Q_OBJECT
public:
    explicit QtChildProcesses(QObject* parent = nullptr);
    // A child still running is let go, not killed and not waited for.
    ~QtChildProcesses() override;

    void Start(const ChildCommand& command, std::function<void(const ChildEnd&)> ended) override;
    Status StartDetached(const ChildCommand& command) override;

private:
    std::vector<QProcess*> m_running;
};

} // namespace kalvora
