#include "JsLiteral.h"

#include <QRegularExpression>
#include <QStringList>

QString jsStringLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\'':
            out += QLatin1String("\\'");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\v':
            out += QLatin1String("\\v");
            break;
        // Line terminators inside a literal end it in older engines.
        case 0x2028:
            out += QLatin1String("\\u2028");
            break;
        case 0x2029:
            out += QLatin1String("\\u2029");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

bool isJsFunctionName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*(\\.[A-Za-z_$][A-Za-z0-9_$]*)*$"));
    return pattern.match(name).hasMatch();
}

QString jsCallScript(const QString& name, const QStringList& arguments)
{
    if (!isJsFunctionName(name))
        return QString();
    QStringList literals;
    literals.reserve(arguments.size());
    for (const QString& argument : arguments)
        literals << jsStringLiteral(argument);
    return name + QLatin1Char('(') + literals.join(QLatin1Char(',')) + QLatin1Char(')');
}
