/*
 * Tests a string against one anchored pattern, compiled once and reused.
 */
#include "MobileNumber.h"

#include <QRegularExpression>

bool isMobileNumber(const QString& text)
{
    // \z refuses a trailing newline, which $ alone would accept.
    static const QRegularExpression pattern(QStringLiteral("\\A(^[1][0-9]{10}$)\\z"));
    return pattern.match(text).hasMatch();
}
