#pragma once

// Points the configuration at a test server: its address and its CA, which
// the account reads from the configuration file.
#include "HVConfiger.h"
#include "ProsodyServer.h"
#include "TestHome.h"

inline bool configureImServer(const ProsodyServer& prosody, const TestHome& home)
{
    const QString file = QStringLiteral("config/jztwfn.sys");
    if (!home.writeFile(file, QStringLiteral("[General]\nImCaFile=%1\n").arg(prosody.caFile()).toUtf8()))
        return false;
    HVConfiger::instance()->init(home.filePath(file));
    HVConfiger::instance()->setImServer(prosody.domain(), prosody.host(), prosody.port());
    return true;
}
