#pragma once

#include <QSet>
#include <QString>

// While one lives on a thread, records read there from a store share their
// equal short texts, keys and values alike: the rows of one read repeat
// their column and business key names, their session, their sender and
// the sender's names, and a copy of each in every row costs a held line
// more than its own text does. Sharing is Qt's implicit sharing: a record
// that changes a text changes its own copy only. Scopes nest; the outermost
// one's texts are let go when it ends.
class SharedTexts
{
public:
    SharedTexts();
    ~SharedTexts();
    SharedTexts(const SharedTexts&) = delete;
    SharedTexts& operator=(const SharedTexts&) = delete;

    // The text held in this thread's scope equal to text (kept there first
    // when none is); text itself outside a scope, and for long texts.
    static QString share(const QString& text);

private:
    QSet<QString> m_texts;
    SharedTexts* m_outer = nullptr;
};
