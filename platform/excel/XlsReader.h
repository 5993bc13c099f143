#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// An .xls workbook, read by the reader program (xlsreader) in a short-lived
// child process: a damaged file ends the child, never the caller. Every cell
// comes out as text.
class XlsReader final
{
public:
    // Runs the program on the file and keeps what it printed; firstSheetOnly
    // reads only the first sheet. A file that cannot be read is logged and
    // leaves the reader closed, with errorString() saying why.
    XlsReader(const QString& program, const QString& path, bool firstSheetOnly = false);

    bool isOpen() const { return m_open; }
    QString errorString() const { return m_error; }
    int sheetCount() const { return m_sheets.size(); }
    QString sheetName(int index) const;

    // The sheet's rows, one text per selected 0-based column (every column
    // when the selection is empty); a column outside the sheet gives "".
    QList<QList<QVariant>> readSheet(int index, const QList<int>& columns) const;

private:
    struct Sheet
    {
        QString name;
        int columns = 0;
        QList<QStringList> rows;
    };

    bool parse(const QByteArray& output);

    QList<Sheet> m_sheets;
    bool m_open = false;
    QString m_error;
};
