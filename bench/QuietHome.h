#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace bench {

// Before the application: widgets drawn off screen unless QT_QPA_PLATFORM
// says otherwise, the platform's debug tracing off (it would be measured
// instead of the views), and the program's folders in home.
inline void quietHome(const QTemporaryDir& home)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    qputenv("QUORVEL_HOME", home.path().toUtf8());
}

} // namespace bench
