#pragma once

#include "ChildProcess.h"

#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QVariantMap>

// A seeded account as the stand-in prints it on start.
struct StandinAccount
{
    QString userName;
    QString phone;
    QString password;
};

// The stand-in community (tools/standin) on a state folder of its own, with
// its test hooks, as the run command starts it: its addresses, its seeded
// accounts and the SMS codes it prints. It ends with the test program.
class StandinCommunity
{
public:
    explicit StandinCommunity(const QString& program);

    // Starts it and waits until it is ready and has written its addresses;
    // false when it did not within timeoutMs (report() says why).
    bool start(int timeoutMs);
    void stop() { m_process.stop(); }
    // Stopped and started again on the same state, as a server restarted by
    // its operator: same addresses and accounts, every login forgotten.
    bool restart(int timeoutMs);

    QString apiUrl() const { return m_info.value(QStringLiteral("apiUrl")).toString(); }
    QString webUrl() const { return m_info.value(QStringLiteral("webUrl")).toString(); }
    QString caFile() const { return m_info.value(QStringLiteral("imCaFile")).toString(); }
    quint16 imPort() const { return static_cast<quint16>(m_info.value(QStringLiteral("imPort")).toInt()); }
    QString group() const { return m_info.value(QStringLiteral("group")).toString(); }
    // By user name.
    QMap<QString, StandinAccount> accounts() const;
    QString password(const QString& userName) const { return accounts().value(userName).password; }
    // The codes it printed for phone, oldest first.
    QStringList smsCodes(const QString& phone) const { return smsCodesIn(m_process.output(), phone); }
    // The codes a stand-in's output holds for phone, oldest first.
    static QStringList smsCodesIn(const QString& output, const QString& phone);
    // A business notice through its push hook ("to", "notice"): its answer's
    // result ("pushed", "seq" or "reason"); empty when it gave none in timeoutMs.
    QVariantMap push(const QVariantMap& param, int timeoutMs);
    // Holds back for a user (login name) what a login of hers meets, or lets
    // it go: "history" (her requests for a room's lines) or "offline" (the
    // lines the chat server kept for her). Whether it answered so in time.
    bool hold(const QString& user, const QString& what, bool held, int timeoutMs);

    // The state folder, or a path inside it.
    QString statePath(const QString& name = QString()) const;
    QProcess& process() { return m_process.process(); }
    bool hasLine(const QString& line) const { return m_process.hasLine(line); }
    QString output() const { return m_process.output(); }
    QString report() const { return m_process.report(); }

private:
    // The result of a test hook's answer; empty when it gave none in time.
    QVariantMap callHook(const QString& service, const QVariantMap& param, int timeoutMs);

    QTemporaryDir m_state;
    ChildProcess m_process;
    QJsonObject m_info;
};
