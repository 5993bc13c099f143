#pragma once

#include <QString>
#include <QStringList>

// Names other users choose (nicks, organisation names, room titles) made fit
// to show beside the program's own text. Hidden characters go
// (HiddenCharacters): a newline or tab would break a row, U+202E would
// reorder what follows the name, U+200B or U+034F would make two names look
// alike. What is left is isolated
// (U+2068 … U+2069), so a name written right to left stays inside itself.
class PeerText
{
public:
    // The title's separator between names.
    static constexpr char16_t kSeparator = u'、';

    // The name without hidden characters.
    static QString cleaned(const QString& name);
    // The cleaned name, isolated; empty when nothing is left.
    static QString name(const QString& name);
    // Each name shown isolated, joined by the separator; empty names are left out.
    static QString names(const QStringList& names);
};
