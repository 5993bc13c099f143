#include "RepeatedWarning.h"

#include <QLoggingCategory>
#include <QString>
#include <QTimer>

namespace {

Q_LOGGING_CATEGORY(lcRepeated, "browser")

constexpr int kReportIntervalMs = 10000;

} // namespace

void RepeatedWarning::note(QObject* context, const QString& warning)
{
    ++m_count;
    if (m_due)
        return;
    qCWarning(lcRepeated).noquote() << warning;
    m_count = 0;
    m_due = true;
    QTimer::singleShot(kReportIntervalMs, context, [this] {
        m_due = false;
        if (m_count > 0)
            qCWarning(lcRepeated) << m_count << m_moreText;
        m_count = 0;
    });
}
