#include "PeerText.h"

#include "HiddenCharacters.h"

#include <QChar>

namespace {

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

bool peerTextDropped(uint ucs4)
{
    return HiddenCharacters::isHidden(ucs4);
}

} // namespace

QString PeerText::cleaned(const QString& name)
{
    QString out;
    out.reserve(name.size());
    const int size = name.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < size && name.at(i + 1).isLowSurrogate()) {
            const QChar low = name.at(i + 1);
            ++i;
            if (!peerTextDropped(QChar::surrogateToUcs4(c, low)))
                out.append(c).append(low);
            continue;
        }
        // A lone surrogate is a category of its own and goes too.
        if (!peerTextDropped(c.unicode()))
            out.append(c);
    }
    return out;
}

QString PeerText::name(const QString& name)
{
    const QString text = cleaned(name);
    if (text.isEmpty())
        return text;
    QString out;
    out.reserve(text.size() + 2);
    out.append(QChar(kFirstStrongIsolate)).append(text).append(QChar(kPopDirectionalIsolate));
    return out;
}

QString PeerText::names(const QStringList& names)
{
    QStringList shown;
    for (const QString& each : names) {
        const QString one = name(each);
        if (!one.isEmpty())
            shown << one;
    }
    return shown.join(QChar(kSeparator));
}
