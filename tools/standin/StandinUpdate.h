#pragma once

#include "FakeFileServer.h"

#include <QString>
#include <QVariant>

// A newer client version on offer (start option --offer-update FILE): the
// version check answers with a forced update one above the asking client's
// version, whose package this serves over plain http on 127.0.0.1, with the
// package's digest (the web-content updater installs nothing else over plain
// http).
class StandinUpdate final
{
public:
    // Reads the package and starts serving it; false with a reason.
    bool start(const QString& packageFile, QString* error);
    bool isOffered() const { return m_server.isRunning(); }
    QString packageUrl() const { return m_server.url(); }

    // The version check's reply body for the asking client's parameters.
    QVariant appVersion(const QVariantMap& param) const;

private:
    FakeFileServer m_server;
    QString m_sha256;
};
