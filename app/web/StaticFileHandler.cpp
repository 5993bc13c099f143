#include "StaticFileHandler.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {
constexpr auto kPrefix = "/static";
}

StaticFileHandler::StaticFileHandler(const QString& folder)
    : m_folder(QFileInfo(folder).canonicalFilePath())
{
}

QString StaticFileHandler::resolve(const QString& requestPath) const
{
    const QString prefix = QLatin1String(kPrefix);
    if (m_folder.isEmpty() || !requestPath.startsWith(prefix))
        return QString();
    QString rest = requestPath.mid(prefix.size());
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('/')))
        return QString(); // "/staticx" is another path
    // Decoded until stable, so no layer of encoding hides a "..".
    for (int round = 0; round < 4; ++round) {
        const QString decoded = QUrl::fromPercentEncoding(rest.toUtf8());
        if (decoded == rest)
            break;
        rest = decoded;
    }
    if (rest.contains(QLatin1Char('\\')) || rest.contains(QChar(0)))
        return QString();
    const QStringList segments = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& segment : segments) {
        if (segment == QLatin1String("..") || segment == QLatin1String("."))
            return QString();
    }
    if (segments.isEmpty())
        return QString();
    const QString candidate = QDir(m_folder).filePath(segments.join(QLatin1Char('/')));
    // Symbolic links are followed to where they lead: that must still be
    // inside the folder.
    const QString real = QFileInfo(candidate).canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(m_folder + QLatin1Char('/')) || !QFileInfo(real).isFile())
        return QString();
    return real;
}

bool StaticFileHandler::handleGet(CivetServer*, mg_connection* connection)
{
    const mg_request_info* request = mg_get_request_info(connection);
    const QString path = QString::fromUtf8(request && request->local_uri ? request->local_uri : "");
    if (!path.startsWith(QLatin1String(kPrefix)))
        return false;
    const QString file = resolve(path);
    if (file.isEmpty()) {
        mg_send_http_error(connection, 404, "%s", "Not Found");
        return true;
    }
    mg_send_file(connection, file.toUtf8().constData());
    return true;
}

bool StaticFileHandler::handlePost(CivetServer*, mg_connection*)
{
    return false;
}
