// One client of the end-to-end tests: a platform instance (the facade is
// process-wide, so each client is a process of its own) with small plug-ins
// that log in through the real REST client, take the IM server from the
// application configuration and report what they store on stdout.
//
//   e2e_client --api URL --ca FILE --user NAME (--password PW | --sms)
//
// Lines out: "sms-requested", "login-ok", "login-failed <text>", "online",
// "stored <session> <id> <sender> <text>", "room <room> ok" or "room <room>
// failed <text>". Lines in: "code <digits>" (after "sms-requested"),
// "send <room> <id> <text>", "room <room> <member id> <title>" (a group
// chat made as the program makes one: on the chat server with the member
// affiliated, then announced to the community), "quit".
#include "ApiService.h"
#include "ConfigBody.h"
#include "GroupChat.h"
#include "HVConfiger.h"
#include "HVContextEvent.h"
#include "HVContextServiceImpl.h"
#include "HVEventMessage.h"
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "LoginOnly.h"
#include "IContextService.h"
#include "IDataPersitenceService.h"
#include "IHVCodec.h"
#include "IImAccountService.h"
#include "LoginRespBody.h"
#include "SessionData.h"
#include "VerificationCodes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace {

QMutex g_outMutex;

void say(const QString& line)
{
    QMutexLocker locker(&g_outMutex);
    std::cout << line.toStdString() << std::endl;
}

IContextService* context()
{
    return HVPlatform::instance()->getContextService();
}

// The login and configuration steps of the program's business plug-in, as
// far as a chat needs them.
class RestBusiness final : public LoginOnly
{
public:
    bool Login(QString& error) override
    {
        HVLoginInfo* info = context()->GetLoginInfo();
        HVUser* me = context()->GetMySelf();
        if (!info || !me) {
            error = QStringLiteral("no login record");
            return false;
        }
        ApiResponse<LoginRespBody> reply;
        if (info->getLoginModel() == 1) {
            ApiService::instance()->loginByVerifyCode(info->getID(),
                info->getExtendParam(QStringLiteral("VID"), QStringLiteral("business")).toString(), info->getPassword(),
                &reply);
        } else {
            ApiService::instance()->login(info->getID(), info->getPassword(), &reply);
        }
        if (!reply.isSuccess()) {
            error = reply.getReturnMsg();
            return false;
        }
        SessionData::setUserInfo(reply.body.user);
        SessionData::setAccessToken(reply.body.accessToken);
        if (!LoadAppConfig(error))
            return false;
        me->setExtendParam(QStringLiteral("accessToken"), reply.body.accessToken, QStringLiteral("business"));
        me->setExtendParam(QStringLiteral("imToken"), reply.body.imToken, QStringLiteral("business"));
        me->setExtendParam(QStringLiteral("userId"), QString::number(reply.body.user.id), QStringLiteral("business"));
        me->setID(reply.body.user.buID);
        me->setName(reply.body.user.nickName);
        return true;
    }

    bool LoadAppConfig(QString& error) override
    {
        if (m_configured)
            return true;
        ApiResponse<ConfigBody> reply;
        ApiService::instance()->getAppConfig(&reply);
        if (!reply.isSuccess()) {
            error = reply.getReturnMsg();
            return false;
        }
        HVConfiger::instance()->setImServer(
            reply.body.im.imDomain, reply.body.im.imIp, reply.body.im.imPcPort.toUInt());
        m_configured = true;
        return true;
    }

private:
    bool m_configured = false;
};

// Reports every stored message; keeps nothing.
class ReportingPersistence final : public IDataPersitenceService
{
public:
    void SaveLoginInfo(HVLoginInfo*) override { }
    QMap<QString, HVLoginInfo> LoadLoginInfos(QStringList) override { return {}; }
    void SaveSession(HVSession*) override { }
    QMap<QString, HVSession> LoadSessions() override { return {}; }
    bool IsDatabaseExisting() override { return true; }
    void DeleteSession(HVSession*) override { }
    void SaveMessage(HVMessage* message) override
    {
        say(QStringLiteral("stored %1 %2 %3 %4")
                .arg(message->getSessionId(), message->getID(), message->getSenderId(), message->getBody()));
    }
    QMap<QString, HVMessage> LoadMessages(QString, int) override { return {}; }
};

// Text messages in the body form the program uses.
class TextCodec final : public IHVCodec
{
public:
    QString Encode(HVMessage message) override
    {
        const QJsonObject body { { "type", "text" }, { "sendMsgKey", message.getID() },
            { "content", QJsonObject { { "text", message.getBody() } } },
            { "user", QJsonObject { { "nick", context()->GetMySelf()->getName() } } } };
        return QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    void Decode(HVMessage& message, QString body) override
    {
        const QJsonObject object = QJsonDocument::fromJson(body.toUtf8()).object();
        const QString id = object.value(QStringLiteral("sendMsgKey")).toString().trimmed();
        if (!id.isEmpty())
            message.setID(id);
        message.setBody(object.value(QStringLiteral("content")).toObject().value(QStringLiteral("text")).toString());
    }
    void DecodePubSub(HVMessage&, QHash<QString, QVariant>) override { }
};

// Every chat is a room; the community knows its members.
void send(const QString& room, const QString& id, const QString& text)
{
    HVSession session;
    session.setID(room);
    session.setName(room);
    session.setType(HV_SESSION_ROOM);
    context()->OnAddSession(session);

    HVMessage message;
    message.setID(id);
    message.setSessionId(room);
    message.setSenderId(context()->GetMySelf()->getID());
    message.setBody(text);
    HVPlatform::instance()->getImAccountService()->SendIMMessage(room, message);
}

void createRoom(const QString& room, const QString& member, const QString& title)
{
    const QString me = context()->GetMySelf()->getID();
    HVSession session;
    session.setID(room);
    session.setName(title);
    session.setType(HV_SESSION_ROOM);
    session.addAdmin(member);
    session.addAdmin(me);
    context()->OnAddSession(session);
    HVPlatform::instance()->getImAccountService()->CreateSession(session);
    ApiResponse<GroupChat> reply;
    ApiService::instance()->createChatRoom(room, title, member, me, 0, &reply);
    say(reply.isSuccess() ? QStringLiteral("room %1 ok").arg(room)
                          : QStringLiteral("room %1 failed %2").arg(room, reply.getReturnMsg()));
}

// Lines from stdin, read straight from the descriptor so that the notifier
// sees every one of them.
class LineReader
{
public:
    // Reads what is there (blocking when wait); false at the end of input.
    bool fill(bool wait)
    {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (n > 0) {
                m_buffer.append(chunk, static_cast<int>(n));
                if (!wait || m_buffer.contains('\n'))
                    return true;
            } else if (n == 0) {
                return false;
            } else if (errno != EINTR) {
                return !wait;
            }
        }
    }
    bool takeLine(QString* line)
    {
        const int end = m_buffer.indexOf('\n');
        if (end < 0)
            return false;
        *line = QString::fromUtf8(m_buffer.left(end)).trimmed();
        m_buffer.remove(0, end + 1);
        return true;
    }

private:
    QByteArray m_buffer;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption apiOption(QStringLiteral("api"), QString(), QStringLiteral("url"));
    const QCommandLineOption caOption(QStringLiteral("ca"), QString(), QStringLiteral("file"));
    const QCommandLineOption userOption(QStringLiteral("user"), QString(), QStringLiteral("name"));
    const QCommandLineOption passwordOption(QStringLiteral("password"), QString(), QStringLiteral("password"));
    const QCommandLineOption smsOption(QStringLiteral("sms"));
    parser.addOptions({ apiOption, caOption, userOption, passwordOption, smsOption });
    parser.process(app);

    // The client's own configuration file, with the CA setting the program
    // reads for its XMPP connection.
    const QString home = qEnvironmentVariable("QUORVEL_HOME");
    const QString config = QDir(home).filePath(QString::fromLatin1(HVConfiger::kConfigFile));
    QDir().mkpath(QFileInfo(config).absolutePath());
    {
        QFile file(config);
        if (home.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(QStringLiteral("[General]\nApiUrl=%1\nImCaFile=%2\n")
                              .arg(parser.value(apiOption), parser.value(caOption))
                              .toUtf8())
                < 0) {
            say(QStringLiteral("login-failed cannot write %1").arg(config));
            return 1;
        }
    }
    HVConfiger::instance()->init(config);

    LineReader reader;
    HVLoginInfo info;
    info.setID(parser.value(userOption));
    if (parser.isSet(smsOption)) {
        ApiResponse<VerificationCodes> codes;
        ApiService::instance()->getVerificationCode(parser.value(userOption), &codes);
        if (!codes.isSuccess()) {
            say(QStringLiteral("login-failed ") + codes.getReturnMsg());
            return 1;
        }
        say(QStringLiteral("sms-requested"));
        QString line;
        while (!reader.takeLine(&line)) {
            if (!reader.fill(true))
                return 1;
        }
        info.setLoginModel(1);
        info.setPassword(line.section(QLatin1Char(' '), 1));
        info.setExtendParam(QStringLiteral("VID"), codes.body.verId, QStringLiteral("business"));
    } else {
        info.setLoginModel(0);
        info.setPassword(parser.value(passwordOption));
    }

    HVPlatform* platform = HVPlatform::instance();
    platform->setLoginTimings(0, 200);
    platform->init(new RestBusiness, new ReportingPersistence, new TextCodec);
    QObject::connect(platform->getContextServiceImpl()->eventHub(), &HVContextEvent::HVEvent, &app,
        [](uint type, HVEventMessage event) {
            if (type == 1)
                say(QStringLiteral("login-ok"));
            else if (type == 2)
                say(QStringLiteral("login-failed ") + event.getInfoString());
        });

    // Online once the account's stream is up.
    QTimer online;
    QObject::connect(&online, &QTimer::timeout, &app, [&online, platform] {
        IImAccountService* service = platform->getImAccountService();
        if (service && service->IsActive()) {
            online.stop();
            say(QStringLiteral("online"));
        }
    });
    online.start(100);

    QSocketNotifier input(fileno(stdin), QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app, &input, &reader] {
        const bool more = reader.fill(false);
        QString line;
        while (reader.takeLine(&line)) {
            if (line == QLatin1String("quit")) {
                app.quit();
            } else if (line.startsWith(QLatin1String("send "))) {
                send(line.section(QLatin1Char(' '), 1, 1), line.section(QLatin1Char(' '), 2, 2),
                    line.section(QLatin1Char(' '), 3));
            } else if (line.startsWith(QLatin1String("room "))) {
                createRoom(line.section(QLatin1Char(' '), 1, 1), line.section(QLatin1Char(' '), 2, 2),
                    line.section(QLatin1Char(' '), 3));
            }
        }
        if (!more) {
            // The test has gone: end as well.
            input.setEnabled(false);
            app.quit();
        }
    });

    platform->DoLogin(info);
    const int code = app.exec();
    platform->uninit();
    return code;
}
