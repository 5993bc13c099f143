#pragma once

#include <QString>
#include <QTextBrowser>

#include <memory>

class QTemporaryFile;

// Shows a server-supplied HTML fragment (group agreements, announcements,
// details) as an inert document: no script, no bridge to the program, no
// link followed and nothing loaded besides the document itself, so the
// fragment cannot reach local files or the network. The document is written
// to a private temporary file of its own, in UTF-8 as its meta tag says.
class SafeHtmlView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit SafeHtmlView(QWidget* parent = nullptr);
    ~SafeHtmlView() override;

    // Wraps the fragment in the document frame with divStyle on its division,
    // writes it and shows it. False when the file cannot be written; the view
    // is then empty.
    bool showFragment(const QString& divStyle, const QString& fragment);
    // The file shown last; empty before the first successful write.
    QString documentPath() const;

    // The whole document as written.
    static QByteArray buildDocument(const QString& divStyle, const QString& fragment);

    // Only the document itself: no picture, style sheet or other page.
    QVariant loadResource(int type, const QUrl& name) override;

private:
    std::unique_ptr<QTemporaryFile> m_file;
};
