// Chat ping-pongs through one prosody, 200 per round: the platform's XMPP
// account against a plain gloox echo client, and beside it two plain gloox
// clients (pinger and the same echo), in one run. The platform's send is
// queued to its connection thread and its answer comes back through the
// context store's event; the plain pinger sends and receives on its own
// thread. Five rounds of each, interleaved at random so that a busy machine
// weighs on both alike. At the end: the median and the mean ping-pong of
// each side and their ratios (goal: at most 1.2). On a busy machine run it
// as "chrt -f 10 build/bin/bench_xmpp_roundtrip" (prosody inherits it).
// Run: build/bin/bench_xmpp_roundtrip
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/message.h>
#include <gloox/messagehandler.h>
#include <gloox/tlsdefault.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "HVConfiger.h"
#include "HVContextEvent.h"
#include "HVContextServiceImpl.h"
#include "HVEventMessage.h"
#include "HVImAccount.h"
#include "HVImAccountServiceImpl.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "IHVCodec.h"
#include "ProsodyServer.h"
#include "TestHome.h"

namespace {

constexpr int kRoundTrips = 200;
constexpr int kRounds = 5;
// The platform account's ping-pong over the plain pair's, at most.
constexpr double kGoal = 1.2;

class JsonCodec final : public IHVCodec
{
public:
    QString Encode(HVMessage message) override
    {
        return QString::fromUtf8(QJsonDocument(QJsonObject { { "id", message.getID() }, { "body", message.getBody() } })
                                     .toJson(QJsonDocument::Compact));
    }
    void Decode(HVMessage& message, QString body) override
    {
        const QJsonObject object = QJsonDocument::fromJson(body.toUtf8()).object();
        message.setID(object.value("id").toString());
        message.setBody(object.value("body").toString());
    }
    void DecodePubSub(HVMessage&, QHash<QString, QVariant>) override { }
};

class AccountAccess : public HVImAccount
{
public:
    using HVImAccount::sendMessage;
};

// A plain gloox client. As echo it answers every chat message at once from
// its receive thread; as pinger the benchmark thread drives it.
class PlainClient final : public gloox::ConnectionListener, public gloox::MessageHandler
{
public:
    PlainClient(const ProsodyServer& server, const QString& user, bool echo)
        : m_client(gloox::JID((server.jid(user) + QStringLiteral("/bench")).toStdString()), "pw-" + user.toStdString())
        , m_echo(echo)
    {
        m_client.setServer(server.host().toStdString());
        m_client.setPort(server.port());
        m_client.registerConnectionListener(this);
        m_client.registerMessageHandler(this);
        m_client.disableRoster();
        auto* tls = new gloox::TLSDefault(&m_client, server.domain().toStdString(), gloox::TLSDefault::VerifyingClient);
        tls->init();
        tls->setCACerts({ server.caFile().toStdString() });
        m_client.setEncryptionImpl(tls);
    }

    ~PlainClient() override
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        m_client.removeConnectionListener(this);
        m_client.disconnect();
    }

    // Connects; the echo then keeps receiving on a thread of its own.
    bool start()
    {
        if (!m_client.connect(false))
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!m_connected && std::chrono::steady_clock::now() < deadline)
            if (m_client.recv(10000) != gloox::ConnNoError)
                return false;
        if (!m_connected)
            return false;
        if (m_echo)
            m_thread = std::thread([this] {
                while (!m_stop && m_client.recv(100000) == gloox::ConnNoError) { }
            });
        return true;
    }

    // Pinger only: one message out, then receive until the answer is in.
    bool pingPong(const std::string& to, const std::string& id)
    {
        m_expected = id;
        m_answered = false;
        const std::string body = "{\"id\":\"" + id + "\",\"body\":\"ping\"}";
        gloox::Message msg(gloox::Message::Chat, gloox::JID(to), body);
        msg.setID(id);
        m_client.send(msg);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_answered && std::chrono::steady_clock::now() < deadline)
            if (m_client.recv(1000000) != gloox::ConnNoError)
                return false;
        return m_answered;
    }

    void onConnect() override { m_connected = true; }
    void onDisconnect(gloox::ConnectionError) override { m_connected = false; }
    bool onTLSConnect(const gloox::CertInfo& info) override { return info.status == gloox::CertOk; }

    void handleMessage(const gloox::Message& msg, gloox::MessageSession*) override
    {
        if (msg.subtype() != gloox::Message::Chat || msg.body().empty())
            return;
        const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(msg.body())).object();
        const std::string id = object.value("id").toString().toStdString();
        if (m_echo) {
            // The answer carries the ping's id with "r" in front.
            const std::string body = "{\"id\":\"r" + id + "\",\"body\":\"pong\"}";
            gloox::Message answer(gloox::Message::Chat, gloox::JID(msg.from().bare()), body);
            answer.setID("r" + id);
            m_client.send(answer);
        } else if (id == "r" + m_expected) {
            m_answered = true;
        }
    }

    std::string bare() { return m_client.jid().bare(); }

private:
    gloox::Client m_client;
    bool m_echo;
    std::thread m_thread;
    std::atomic_bool m_stop { false };
    std::atomic_bool m_connected { false };
    std::string m_expected;
    bool m_answered = false;
};

struct Fixture
{
    Fixture()
    {
        for (const char* user : { "alice", "echo", "pinger" })
            if (!prosody.registerUser(QString::fromLatin1(user), QStringLiteral("pw-") + QString::fromLatin1(user)))
                fail(prosody.lastError());
        if (!prosody.start())
            fail(prosody.lastError());
        const QString file = QStringLiteral("config/jztwfn.sys");
        home.writeFile(file, QStringLiteral("[General]\nImCaFile=%1\n").arg(prosody.caFile()).toUtf8());
        HVConfiger::instance()->init(home.filePath(file));
        HVConfiger::instance()->setImServer(prosody.domain(), prosody.host(), prosody.port());

        HVPlatform::instance()->init(nullptr, nullptr, new JsonCodec);
        context()->GetMySelf()->setID(QStringLiteral("alice"));
        HVSession single;
        single.setID(QStringLiteral("echo"));
        single.setName(QStringLiteral("echo"));
        single.setType(HV_SESSION_SINGLE);
        context()->OnAddSession(single);
        // The answer's arrival, seen on the connection thread.
        QObject::connect(
            HVPlatform::instance()->getContextServiceImpl()->eventHub(), &HVContextEvent::HVEvent, &guard,
            [this](uint type, HVEventMessage msg) {
                if (type != 16)
                    return;
                std::lock_guard<std::mutex> lock(mutex);
                arrived = msg.getInfoString();
                answered.notify_all();
            },
            Qt::DirectConnection);

        echo = std::make_unique<PlainClient>(prosody, QStringLiteral("echo"), true);
        pinger = std::make_unique<PlainClient>(prosody, QStringLiteral("pinger"), false);
        if (!echo->start() || !pinger->start())
            fail(QStringLiteral("plain clients did not connect"));

        service = std::make_unique<HVImAccountServiceImpl>();
        service->Initalize(QStringLiteral("alice"), QStringLiteral("pw-alice"));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!service->IsActive() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!service->IsActive())
            fail(QStringLiteral("the platform account did not connect"));
    }

    ~Fixture()
    {
        service.reset();
        pinger.reset();
        echo.reset();
    }

    static IContextService* context() { return HVPlatform::instance()->getContextService(); }
    [[noreturn]] static void fail(const QString& why)
    {
        std::fprintf(stderr, "bench_xmpp_roundtrip: %s\n", qPrintable(why));
        std::exit(1);
    }

    // One ping from the platform account, until its answer is in the context.
    bool platformPingPong(int round)
    {
        const QString id = QStringLiteral("p%1").arg(round);
        const QString reply = QStringLiteral("r") + id;
        HVMessage msg;
        msg.setID(id);
        msg.setSessionId(QStringLiteral("echo"));
        msg.setSenderId(QStringLiteral("alice"));
        msg.setBody(QStringLiteral("ping"));
        static_cast<AccountAccess*>(service->account())->sendMessage(msg, false);
        std::unique_lock<std::mutex> lock(mutex);
        return answered.wait_for(lock, std::chrono::seconds(10), [&] { return arrived == reply; });
    }

    TestHome home;
    ProsodyServer prosody;
    QObject guard;
    std::mutex mutex;
    std::condition_variable answered;
    QString arrived;
    std::unique_ptr<PlainClient> echo;
    std::unique_ptr<PlainClient> pinger;
    std::unique_ptr<HVImAccountServiceImpl> service;
};

std::unique_ptr<Fixture> g_fixture;

Fixture& fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// Every ping-pong, in microseconds.
std::vector<double> g_platformTimes;
std::vector<double> g_plainTimes;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / double(values.size());
}

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void BM_PlatformAccountPingPong(benchmark::State& state)
{
    Fixture& f = fixture();
    static int round = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!f.platformPingPong(++round))
            state.SkipWithError("no answer within 10 s");
        g_platformTimes.push_back(since(start));
    }
}

void BM_PlainGlooxPingPong(benchmark::State& state)
{
    Fixture& f = fixture();
    static int round = 0;
    const std::string echo = f.echo->bare();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!f.pinger->pingPong(echo, "g" + std::to_string(++round)))
            state.SkipWithError("the plain stream ended");
        g_plainTimes.push_back(since(start));
    }
}

BENCHMARK(BM_PlatformAccountPingPong)
    ->Iterations(kRoundTrips)
    ->Repetitions(kRounds)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_PlainGlooxPingPong)
    ->Iterations(kRoundTrips)
    ->Repetitions(kRounds)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // As in a normal run: no debug lines (the stream's XML among them).
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // Rounds of the two interleaved at random unless the command line says.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(
            args.begin(), args.end(), [](const char* a) { return std::strstr(a, "random_interleaving") != nullptr; }))
        args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    if (!g_platformTimes.empty() && !g_plainTimes.empty()) {
        std::printf("\nping-pongs: %zu platform, %zu plain (rounds of %d); ours vs reference:\n",
            g_platformTimes.size(), g_plainTimes.size(), kRoundTrips);
        const auto line = [](const char* what, double ours, double reference, bool goal) {
            const double ratio = ours / reference;
            std::printf("%-8s platform account %8.0f us  vs  plain gloox pair %8.0f us  ratio %.2f", what, ours,
                reference, ratio);
            if (goal)
                std::printf(" (goal <= %.2f)%s", kGoal, ratio <= kGoal ? "" : " MISSED");
            std::printf("\n");
        };
        line("median", median(g_platformTimes), median(g_plainTimes), true);
        line("mean", mean(g_platformTimes), mean(g_plainTimes), false);
        line("fastest", *std::min_element(g_platformTimes.begin(), g_platformTimes.end()),
            *std::min_element(g_plainTimes.begin(), g_plainTimes.end()), false);
    }
    return 0;
}
