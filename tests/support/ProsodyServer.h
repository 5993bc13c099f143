#pragma once

#include "TestCertificates.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A real prosody for XMPP tests: its own config, data, certificates and log in
// a temporary folder, c2s on 127.0.0.1 with a free port and TLS required,
// "muc.<domain>" (with muc_unique) and "pubsub.<domain>" components. Several
// test programs may each run their own.
class ProsodyServer final
{
public:
    struct Options
    {
        QString domain = QStringLiteral("quorvel.test");
        // Folder with mod_NAME.lua fixture modules, and the NAMEs to enable
        // on the host.
        QString fixtureDir;
        QStringList fixtureModules;
        // More folders of modules, searched after fixtureDir.
        QStringList pluginPaths;
        // Fixture modules to enable on the multi-user-chat service.
        QStringList mucModules;
        // Lua lines added to the global section / the VirtualHost section.
        QString extraGlobal;
        QString extraHost;
        bool debugLog = false;
        // Keep config, data and certificates here instead of a temporary
        // folder (accounts then survive a restart of the owner).
        QString folder;
        // The c2s port; 0 picks a free one.
        quint16 port = 0;
    };

    ProsodyServer();
    explicit ProsodyServer(Options options);
    ~ProsodyServer();
    ProsodyServer(const ProsodyServer&) = delete;
    ProsodyServer& operator=(const ProsodyServer&) = delete;

    // Writes config and certificates on the first call, starts prosody and
    // waits until the c2s port answers. prosody ends with the thread that
    // started it, also when its owner is killed before it can stop it.
    bool start(int timeoutMs = 20000);
    // Stops it (SIGTERM, then SIGKILL) and waits for the exit.
    void stop();
    // Stop and start again on the same port, with the same data.
    bool restart(int timeoutMs = 20000);
    bool isRunning() const;
    // Stops prosody's process where it is (SIGSTOP) and lets it go on
    // (SIGCONT): the kernel still takes what clients send meanwhile.
    void pause();
    void resume();
    // Ends it at once (SIGKILL), as a crash does: what it had not read is gone.
    void crash();

    // Creates an account with prosodyctl (works while running or not).
    bool registerUser(const QString& user, const QString& password);

    QString domain() const { return m_options.domain; }
    QString mucDomain() const { return QStringLiteral("muc.") + m_options.domain; }
    QString pubsubDomain() const { return QStringLiteral("pubsub.") + m_options.domain; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    QString jid(const QString& user) const { return user + QLatin1Char('@') + m_options.domain; }
    // The CA that signed the server certificate (valid for domain()).
    QString caFile() const { return m_certs.caFile; }
    QString folder() const { return m_folder; }
    QString configFile() const;
    // prosody's own log so far, for failure messages.
    QString logText() const;
    QString lastError() const { return m_error; }

private:
    bool prepare();
    bool waitForPort(int timeoutMs);
    QString filePath(const QString& name) const;

    Options m_options;
    std::unique_ptr<QTemporaryDir> m_dir; // only without Options::folder
    QString m_folder;
    TestCertificates m_certs;
    std::unique_ptr<QProcess> m_process; // an OwnedProcess
    quint16 m_port = 0;
    bool m_prepared = false;
    bool m_startedOnce = false;
    int m_portRetries = 0;
    QString m_error;
};
