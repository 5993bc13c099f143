#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

// Marks every occurrence of one keyword, literally and case-sensitively.
class Highlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit Highlighter(QTextDocument* document);

    QString keyword() const { return m_keyword; }
    void setKeyword(const QString& keyword) { m_keyword = keyword; }
    // Red bold text on yellow.
    void setHighlightFormat();
    // Black normal text on white.
    void setPlainFormat();

protected:
    void highlightBlock(const QString& text) override;

private:
    QString m_keyword;
    QTextCharFormat m_format;
    QTextCharFormat m_spareFormat;
};
