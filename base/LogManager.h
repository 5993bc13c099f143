#pragma once

#include <QString>
#include <QStringList>

// Texts that never reach the log: a line that contains one of them is dropped.
class LogManager final
{
public:
    static void addIgnoreLogText(const QString& text);
    static QStringList ignoredTexts();
    static bool isIgnored(const QString& line);
};
