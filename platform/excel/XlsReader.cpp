/*
 * Runs a separate reader program on an .xls file and turns the lines it prints into sheets of text
 * rows. The constructor does all the work: it starts the child, gathers its output under the size
 * and time bounds, turns the way it ended into a message and hands the bytes to parse. In that
 * output an "S" line opens a sheet, "R" lines add rows to the latest sheet and a "D" line closes
 * the whole. A failure leaves m_open false with the reason in m_error; after success the other
 * methods only look into m_sheets.
 */
#include "XlsReader.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include "SpreadsheetLimits.h"

namespace {

constexpr int kStartMsecs = 10000;
constexpr qint64 kRunMsecs = 120000;
constexpr int kPollMsecs = 200;
// The program's exit codes (xlsreader/XlsDecoder.h).
constexpr int kCannotOpen = 2;
constexpr int kTooLarge = 3;

// Tabs and line breaks inside a text arrive as backslash pairs, since raw ones would split the
// line. The four bytes a\tb become a, a tab and b; a doubled backslash ends in the last branch and
// gives one. Working on bytes before decoding is sound because UTF-8 never uses the backslash byte
// inside a longer character.
QString unescaped(const QByteArray& field)
{
    if (!field.contains('\\'))
        return QString::fromUtf8(field);
    QByteArray plain;
    plain.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        // A backslash that ends the field has no partner and is kept as it is.
        if (c != '\\' || i + 1 == field.size()) {
            plain.append(c);
            continue;
        }
        const char next = field.at(++i);
        plain.append(next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next);
    }
    return QString::fromUtf8(plain);
}

// A cell field: its type letter, then its value.
QString cellText(const QByteArray& field)
{
    if (field.isEmpty())
        return QString();
    const QByteArray value = field.mid(1);
    switch (field.at(0)) {
    case 'i':
        // Passed on digit by digit, so a long integer is not rounded to 15 digits as a number of
        // type 'n' is.
        return QString::fromLatin1(value);
    case 'n':
        // Same text as printf("%.15g"): 42 stays "42", 0.1 stays "0.1".
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return unescaped(value);
    }
}

} // namespace

XlsReader::XlsReader(const QString& program, const QString& path, bool firstSheetOnly)
{
    QProcess child;
    child.setProgram(program);
    QStringList arguments;
    if (firstSheetOnly)
        arguments << QStringLiteral("--first");
    // An absolute path does not depend on the child's working directory and cannot start with a
    // dash and be taken for an option.
    arguments << QFileInfo(path).absoluteFilePath();
    child.setArguments(arguments);
    child.start(QIODevice::ReadOnly);
    if (!child.waitForStarted(kStartMsecs)) {
        m_error = QStringLiteral("the .xls reader program cannot be started");
        qWarning("XlsReader: the reader program %s cannot be started", qPrintable(program));
        return;
    }

    // The output is bounded in size and the run in time, whatever the file claims.
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    bool stopped = false;
    while (child.state() != QProcess::NotRunning) {
        // The short wait lets the time check run even while the child prints nothing. Draining the
        // output on each turn also keeps the child from blocking on a full pipe.
        child.waitForReadyRead(kPollMsecs);
        output += child.readAllStandardOutput();
        if (output.size() > SpreadsheetLimits::kMaxXlsOutputBytes) {
            m_error = QStringLiteral("the workbook holds more text than may be read");
            stopped = true;
        } else if (clock.elapsed() > kRunMsecs) {
            m_error = QStringLiteral("reading the workbook takes too long");
            stopped = true;
        }
        if (stopped) {
            child.kill();
            // Waits for the killed child to end, so that the QProcess is not destroyed while it
            // still runs.
            child.waitForFinished(kStartMsecs);
            qWarning("XlsReader: %s", qPrintable(m_error));
            return;
        }
    }
    // Picks up what arrived between the last read in the loop and the child's end.
    output += child.readAllStandardOutput();

    // Comes before the exit code, which means something only after a normal exit.
    if (child.exitStatus() == QProcess::CrashExit) {
        m_error = QStringLiteral("the file is damaged: the .xls reader stopped on it");
        qWarning("XlsReader: %s", qPrintable(m_error));
        return;
    }
    switch (child.exitCode()) {
    case 0:
        break;
    case kCannotOpen:
        m_error = QStringLiteral("failed to open the requested file");
        qWarning("XlsReader: failed to open the requested file!");
        return;
    case kTooLarge:
        m_error = QStringLiteral("the workbook has a sheet larger than may be read");
        qWarning("XlsReader: %s", qPrintable(m_error));
        return;
    default:
        m_error = QStringLiteral("the file is damaged");
        qWarning("XlsReader: %s", qPrintable(m_error));
        return;
    }
    m_open = parse(output);
    if (!m_open) {
        // parse appends sheets as it goes, so a late failure would otherwise leave a partial
        // workbook behind.
        m_sheets.clear();
        m_error = QStringLiteral("the .xls reader's output is incomplete");
        qWarning("XlsReader: %s", qPrintable(m_error));
    }
}

bool XlsReader::parse(const QByteArray& output)
{
    int pos = 0;
    while (pos < output.size()) {
        int end = output.indexOf('\n', pos);
        if (end < 0)
            return false;
        const QByteArray line = output.mid(pos, end - pos);
        pos = end + 1;
        // The end mark must be the very last line; bytes after it make the output invalid.
        if (line == "D")
            return pos == output.size();
        const QList<QByteArray> fields = line.split('\t');
        // Field 1 is the column count and field 3 the name. The count then binds the sheet's rows:
        // with 3 columns, an "R" line must split into exactly 4 fields.
        if (fields.first() == "S" && fields.size() == 4) {
            bool ok = false;
            Sheet sheet;
            sheet.columns = fields.at(1).toInt(&ok);
            if (!ok || sheet.columns < 0)
                return false;
            sheet.name = unescaped(fields.at(3));
            m_sheets.append(sheet);
        } else if (fields.first() == "R" && !m_sheets.isEmpty() && fields.size() == m_sheets.last().columns + 1) {
            QStringList row;
            row.reserve(fields.size() - 1);
            for (int i = 1; i < fields.size(); ++i)
                row.append(cellText(fields.at(i)));
            m_sheets.last().rows.append(row);
        } else {
            return false;
        }
    }
    return false; // no end mark: the reader stopped early
}

QString XlsReader::sheetName(int index) const
{
    return index >= 0 && index < m_sheets.size() ? m_sheets.at(index).name : QString();
}

QList<QList<QVariant>> XlsReader::readSheet(int index, const QList<int>& columns) const
{
    QList<QList<QVariant>> rows;
    if (index < 0 || index >= m_sheets.size())
        return rows;
    const Sheet& sheet = m_sheets.at(index);
    if (sheet.columns == 0)
        return rows;

    // The selection's order and repeats are kept: columns 2, 0, 2 give three texts per row, the
    // first and last alike.
    QList<int> selected = columns;
    if (selected.isEmpty()) {
        for (int column = 0; column < sheet.columns; ++column)
            selected.append(column);
    }
    rows.reserve(sheet.rows.size());
    for (const QStringList& cells : sheet.rows) {
        QList<QVariant> row;
        row.reserve(selected.size());
        for (const int column : qAsConst(selected))
            row.append(column >= 0 && column < cells.size() ? cells.at(column) : QString());
        rows.append(row);
    }
    return rows;
}
