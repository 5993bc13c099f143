#pragma once

#include <QProcess>

// A process that the kernel ends with the one that started it: a test or
// stand-in that dies leaves no program behind, holding ports, state folders
// or the test runner's output.
class OwnedProcess final : public QProcess
{
protected:
    void setupChildProcess() override;
};
