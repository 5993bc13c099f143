#pragma once

#include "OwnedProcess.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// A child process whose output is collected as it comes, read by lines.
class ChildProcess
{
public:
    explicit ChildProcess(const QString& program);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void start(const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    // See OwnedProcess::setOwnSession; before start.
    void setOwnSession(bool own) { m_process.setOwnSession(own); }
    // Asks it to end, then ends it.
    void stop();
    void write(const QString& line);
    bool hasLine(const QString& line) const;
    bool hasLineStarting(const QString& start) const;
    QString output() const { return m_output; }
    // All it wrote and the end of its error output, for failure messages.
    QString report() const;
    QProcess& process() { return m_process; }

private:
    QString m_program;
    OwnedProcess m_process;
    QString m_output;
    QString m_errors;
};
