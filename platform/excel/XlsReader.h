#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// An .xls workbook opened with FreeXL. Every cell comes out as text.
class XlsReader final
{
public:
    // Opens the workbook; a file that cannot be opened is logged and leaves
    // the reader closed.
    explicit XlsReader(const QString& path);
    ~XlsReader();
    XlsReader(const XlsReader&) = delete;
    XlsReader& operator=(const XlsReader&) = delete;

    bool isOpen() const { return m_handle != nullptr; }
    int sheetCount() const;
    QString sheetName(int index) const;

    // The sheet's rows, one text per selected 0-based column (every column
    // when the selection is empty); a column outside the sheet gives "".
    QList<QList<QVariant>> readSheet(int index, const QList<int>& columns) const;

private:
    const void* m_handle = nullptr;
};
