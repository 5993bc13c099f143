#pragma once

#include <QProcess>

// A process that the kernel ends with the one that started it: a test or
// stand-in that dies leaves no program behind, holding ports, state folders
// or the test runner's output.
class OwnedProcess final : public QProcess
{
public:
    // Started in a session of its own: the kernel then shares processors
    // between it and the process that started it as between two programs
    // the user runs, not inside one share.
    void setOwnSession(bool own) { m_ownSession = own; }

protected:
    void setupChildProcess() override;

private:
    bool m_ownSession = false;
};
