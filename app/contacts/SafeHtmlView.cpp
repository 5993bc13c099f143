#include "SafeHtmlView.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QUrl>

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
    const QVariant refused = QByteArray(" ");
    if (type != QTextDocument::HtmlResource || !m_file || name != QUrl::fromLocalFile(m_file->fileName()))
        return refused;
    QFile file(m_file->fileName());
    if (!file.open(QIODevice::ReadOnly))
        return refused;
    return file.readAll();
}
