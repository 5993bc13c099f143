#pragma once

#include <QImage>
#include <QSet>
#include <QString>
#include <QTextBrowser>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

// Shows a server-supplied HTML fragment (group agreements, announcements,
// details) as an inert document: no script, no bridge to the program, no
// link followed, no local file read besides the document itself. Pictures
// come only over http(s) from the community's own hosts, fetched in the
// background (bounded, raster images only) and shown when they arrive. The
// document is written to a private temporary file of its own, in UTF-8 as
// its meta tag says.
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

    // The document itself and pictures of the community's own hosts; nothing
    // else, no style sheet or other page.
    QVariant loadResource(int type, const QUrl& name) override;

    // An http(s) address on a host of the community: the REST service, the
    // web pages or the object store's pictures.
    static bool isCommunityPicture(const QUrl& url);
    // Picture bytes decoded as PNG, JPEG, GIF, BMP or WebP within the size
    // caps; a null image otherwise.
    static QImage decodePicture(const QByteArray& data);

signals:
    // A picture's fetch ended: shown when it arrived and is part of the
    // document shown, else refused or failed.
    void pictureLoaded(const QUrl& url, bool shown);

private:
    void fetchPicture(const QUrl& url);
    void pictureFetched(QNetworkReply* reply, const QUrl& name, int document);

    std::unique_ptr<QTemporaryFile> m_file;
    QNetworkAccessManager* m_network = nullptr;
    QSet<QUrl> m_requested; // pictures of the document shown
    int m_document = 0; // counts documents; late pictures of an older one are dropped
};
