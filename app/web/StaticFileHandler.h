#pragma once

#include <CivetServer.h>

#include <QString>

// Serves the locally stored web application under "/static" from one folder
// of the embedded HTTP server. Only files inside that folder are served: a
// request that climbs out of it ("..", encoded or not), names an absolute
// path or follows a symbolic link out gets 404.
class StaticFileHandler final : public CivetHandler
{
public:
    explicit StaticFileHandler(const QString& folder);

    bool handleGet(CivetServer* server, mg_connection* connection) override;
    // Any other method: the server goes on by itself.
    bool handlePost(CivetServer* server, mg_connection* connection) override;

    // The file a request path names inside the folder; empty when it names
    // none or leaves the folder. Paths not under "/static" are not ours.
    QString resolve(const QString& requestPath) const;

private:
    QString m_folder;
};
