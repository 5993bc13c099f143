#include "StandinCommunity.h"

#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTest>

StandinCommunity::StandinCommunity(const QString& program)
    : m_process(program)
{
    // It stands for the community's servers, on other machines: it does not
    // take its processors from the programs measured against it.
    m_process.setOwnSession(true);
}

bool StandinCommunity::start(int timeoutMs)
{
    if (!m_state.isValid())
        return false;
    m_process.start({ QStringLiteral("--state"), m_state.path(), QStringLiteral("--test-hooks") });
    if (!QTest::qWaitFor([this] { return m_process.hasLine(QStringLiteral("ready")); }, timeoutMs))
        return false;
    QFile info(statePath(QStringLiteral("standin.json")));
    if (!info.open(QIODevice::ReadOnly))
        return false;
    m_info = QJsonDocument::fromJson(info.readAll()).object();
    return !m_info.isEmpty();
}

bool StandinCommunity::restart(int timeoutMs)
{
    const auto readyLines = [this] { return m_process.output().split(QLatin1Char('\n')).count(QStringLiteral("ready")); };
    const int before = readyLines();
    m_process.stop();
    m_process.start({ QStringLiteral("--state"), m_state.path() });
    return QTest::qWaitFor([&] { return readyLines() > before; }, timeoutMs);
}

QMap<QString, StandinAccount> StandinCommunity::accounts() const
{
    static const QRegularExpression line(
        QStringLiteral("^\\s+(\\S+)\\s+phone (\\d+)\\s+password (\\S+)"), QRegularExpression::MultilineOption);
    QMap<QString, StandinAccount> accounts;
    auto it = line.globalMatch(m_process.output());
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        accounts.insert(m.captured(1), StandinAccount { m.captured(1), m.captured(2), m.captured(3) });
    }
    return accounts;
}

QStringList StandinCommunity::smsCodesIn(const QString& output, const QString& phone)
{
    const QRegularExpression pattern(
        QStringLiteral("SMS code for %1: (\\d{6})").arg(QRegularExpression::escape(phone)));
    QStringList codes;
    auto it = pattern.globalMatch(output);
    while (it.hasNext())
        codes << it.next().captured(1);
    return codes;
}

QString StandinCommunity::statePath(const QString& name) const
{
    return name.isEmpty() ? m_state.path() : m_state.filePath(name);
}

QVariantMap StandinCommunity::push(const QVariantMap& param, int timeoutMs)
{
    return callHook(QStringLiteral("standinpush"), param, timeoutMs);
}

bool StandinCommunity::hold(const QString& user, const QString& what, bool held, int timeoutMs)
{
    const QVariantMap result = callHook(QStringLiteral("standinhold"),
        { { QStringLiteral("user"), user }, { QStringLiteral("what"), what }, { QStringLiteral("held"), held } },
        timeoutMs);
    return result.contains(QStringLiteral("held")) && result.value(QStringLiteral("held")).toBool() == held
        && !result.contains(QStringLiteral("reason"));
}

QVariantMap StandinCommunity::callHook(const QString& service, const QVariantMap& param, int timeoutMs)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(apiUrl() + QLatin1Char('/') + service));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray body = QJsonDocument::fromVariant(QVariantMap { { QStringLiteral("param"), param } }).toJson();
    QNetworkReply* reply = network.post(request, body);
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, timeoutMs)) {
        delete reply;
        return {};
    }
    const QVariantMap answer = QJsonDocument::fromJson(reply->readAll()).object().toVariantMap();
    delete reply;
    return answer.value(QStringLiteral("result")).toMap();
}
