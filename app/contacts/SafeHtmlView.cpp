#include "SafeHtmlView.h"

#include "HVConfiger.h"
#include "HVOssInterface.h"
#include "PeerImageReader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QtConcurrent>

namespace {

// A document's pictures: a few, each a few megabytes at most, decoded to at
// most 16 megapixels (64 MB).
constexpr int kMaxPictures = 32;
constexpr qint64 kMaxPictureBytes = 4 * 1024 * 1024;
constexpr qint64 kMaxPicturePixels = 16 * 1024 * 1024;
constexpr int kMaxPictureSide = 16384;

int effectivePort(const QUrl& url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

bool sameHost(const QUrl& url, const QString& address)
{
    const QUrl own(address);
    return !own.host().isEmpty() && own.host().compare(url.host(), Qt::CaseInsensitive) == 0
        && effectivePort(own) == effectivePort(url);
}

} // namespace

SafeHtmlView::SafeHtmlView(QWidget* parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
}

SafeHtmlView::~SafeHtmlView() = default;

QByteArray SafeHtmlView::buildDocument(const QString& divStyle, const QString& fragment)
{
    QString text;
    text += QStringLiteral("<html xmlns=\"http://www.w3.org/TR/REC-html40\">");
    text += QStringLiteral("<head>");
    text += QStringLiteral("<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">");
    text += QStringLiteral("</head>");
    text += QStringLiteral("<body lang=ZH-CN style='tab-interval:21.0pt;text-justify-trim:punctuation'>");
    text += QStringLiteral("<div class=WordSection1 style='%1'>").arg(divStyle);
    text += fragment;
    text += QStringLiteral("</div></body></html>");
    return text.toUtf8();
}

bool SafeHtmlView::showFragment(const QString& divStyle, const QString& fragment)
{
    ++m_document;
    m_requested.clear();
    clear();
    // A new file for every document: one still shown is never rewritten.
    // Without a usable temporary folder (the path is then empty) nothing is
    // written, least of all into "/".
    const QString folder = QDir::tempPath();
    auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/quorvel-XXXXXX.html"));
    const QByteArray document = buildDocument(divStyle, fragment);
    if (folder.isEmpty() || !file->open() || file->write(document) != document.size() || !file->flush()) {
        m_file.reset();
        return false;
    }
    file->close();
    m_file = std::move(file);
    setSource(QUrl::fromLocalFile(m_file->fileName()));
    return true;
}

QString SafeHtmlView::documentPath() const
{
    return m_file ? m_file->fileName() : QString();
}

QVariant SafeHtmlView::loadResource(int type, const QUrl& name)
{
    // A null answer would make the document read local files itself: every
    // refused resource gets one blank byte, which is no picture and no style.
    // A picture on its way gets one too, until it arrives.
    const QVariant refused = QByteArray(" ");
    if (type == QTextDocument::ImageResource && isCommunityPicture(name)) {
        fetchPicture(name);
        return refused;
    }
    if (type != QTextDocument::HtmlResource || !m_file || name != QUrl::fromLocalFile(m_file->fileName()))
        return refused;
    QFile file(m_file->fileName());
    if (!file.open(QIODevice::ReadOnly))
        return refused;
    return file.readAll();
}

bool SafeHtmlView::isCommunityPicture(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || !url.userInfo().isEmpty())
        return false;
    HVConfiger* config = HVConfiger::instance();
    for (const QString& own : { config->getApiUrl(), config->getToolsHost(), config->getBusinessBaseUrl(),
             HVOssInterface::GetInstance()->getBaseImgUrlHeader() }) {
        if (sameHost(url, own))
            return true;
    }
    return false;
}

QImage SafeHtmlView::decodePicture(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    // The shared reader sniffs a raster format and checks the claimed pixels;
    // a picture is also refused past the side a document may lay out.
    const QImage picture = PeerImageReader::read(&buffer, QSize(), kMaxPicturePixels);
    if (picture.width() > kMaxPictureSide || picture.height() > kMaxPictureSide)
        return {};
    return picture;
}

void SafeHtmlView::fetchPicture(const QUrl& url)
{
    if (m_requested.contains(url) || m_requested.size() >= kMaxPictures)
        return;
    m_requested.insert(url);
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // A redirect could lead anywhere: not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", "image/png,image/jpeg,image/gif,image/bmp,image/webp");
    QNetworkReply* reply = m_network->get(request);
    reply->setReadBufferSize(kMaxPictureBytes + 1);
    const int document = m_document;
    const auto tooLarge = [reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        return reply->bytesAvailable() > kMaxPictureBytes
            || (length.isValid() && length.toLongLong() > kMaxPictureBytes);
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, tooLarge] {
        if (tooLarge())
            reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, tooLarge] {
        if (tooLarge())
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this,
        [this, reply, url, document] { pictureFetched(reply, url, document); });
}

void SafeHtmlView::pictureFetched(QNetworkReply* reply, const QUrl& name, int document)
{
    reply->deleteLater();
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString().toLower();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray data = reply->readAll();
    if (reply->error() != QNetworkReply::NoError || status != 200 || !type.startsWith(QLatin1String("image/"))
        || type.startsWith(QLatin1String("image/svg")) || data.size() > kMaxPictureBytes || document != m_document) {
        emit pictureLoaded(name, false);
        return;
    }
    // Decoded off the GUI thread; shown only in the document it was asked for.
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, name, document] {
        watcher->deleteLater();
        const QImage picture = watcher->result();
        if (picture.isNull() || document != m_document) {
            emit pictureLoaded(name, false);
            return;
        }
        QTextDocument* shown = this->document();
        shown->addResource(QTextDocument::ImageResource, name, picture);
        // Laid out again with the picture's real size.
        shown->markContentsDirty(0, shown->characterCount());
        viewport()->update();
        emit pictureLoaded(name, true);
    });
    watcher->setFuture(QtConcurrent::run(PeerImageReader::threads(), &SafeHtmlView::decodePicture, data));
}
