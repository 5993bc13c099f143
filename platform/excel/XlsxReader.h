#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QByteArray;
class QXmlStreamReader;
class ZipArchive;

// The cells of one .xlsx worksheet. Rows and columns count from 1.
struct XlsxSheet
{
    QString name;
    QHash<QPair<int, int>, QVariant> cells; // a blank cell holds an invalid value
    int firstRow = 0;
    int lastRow = 0;
    int firstColumn = 0;
    int lastColumn = 0;

    // The used range is the smallest one that holds every cell of the sheet.
    bool isEmpty() const { return cells.isEmpty(); }
    bool hasCell(int row, int column) const { return cells.contains(qMakePair(row, column)); }
    QVariant value(int row, int column) const { return cells.value(qMakePair(row, column)); }
};

// Reads .xlsx workbooks with ZipArchive and QXmlStreamReader: shared and
// inline strings become texts, numbers stay numbers, booleans stay booleans.
class XlsxReader final
{
public:
    explicit XlsxReader(const QString& path);
    ~XlsxReader();
    XlsxReader(const XlsxReader&) = delete;
    XlsxReader& operator=(const XlsxReader&) = delete;

    // False when the file is no readable .xlsx workbook.
    bool isOpen() const { return m_open; }
    // Why opening or the last readSheet failed.
    QString errorString() const { return m_error; }
    QStringList sheetNames() const { return m_names; }

    // Reads one worksheet; false when its part cannot be parsed or is larger
    // than the reading limits allow.
    bool readSheet(int index, XlsxSheet& sheet) const;

private:
    bool load();
    // An empty part when it is missing; m_partFailed when it is damaged or too large.
    QByteArray part(const QString& name) const;
    bool fail(QXmlStreamReader& reader, const QString& partName) const;

    std::unique_ptr<ZipArchive> m_zip;
    bool m_open = false;
    mutable bool m_partFailed = false;
    mutable QString m_error;
    QStringList m_names;
    QStringList m_sheetParts; // empty when a sheet has no part
    QStringList m_sharedStrings;
};
