#include "ChildProcess.h"

#include <algorithm>

ChildProcess::ChildProcess(const QString& program)
    : m_program(program)
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
        [this] { m_output += QString::fromUtf8(m_process.readAllStandardOutput()); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
        [this] { m_errors += QString::fromUtf8(m_process.readAllStandardError()); });
}

ChildProcess::~ChildProcess()
{
    stop();
}

void ChildProcess::start(const QStringList& arguments, const QProcessEnvironment& environment)
{
    m_process.setProcessEnvironment(environment);
    m_process.start(m_program, arguments);
}

void ChildProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(15000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

void ChildProcess::write(const QString& line)
{
    m_process.write((line + QLatin1Char('\n')).toUtf8());
}

bool ChildProcess::hasLine(const QString& line) const
{
    return m_output.split(QLatin1Char('\n')).contains(line);
}

bool ChildProcess::hasLineStarting(const QString& start) const
{
    const QStringList lines = m_output.split(QLatin1Char('\n'));
    return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); });
}

QString ChildProcess::report() const
{
    return m_output + QStringLiteral("\n--- stderr ---\n") + m_errors.right(4000);
}
