#pragma once

#include "AddressBook.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of tks2/unm016 and unm020: organisations found for telephone numbers.
struct AddressBookBody : public MapRecord<AddressBookBody>
{
    QList<AddressBook> books;

    template <class S, class V> static void fields(S& s, V& v) { v("books", s.books); }
};
