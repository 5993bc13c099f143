// Chat ping-pongs through one prosody: the platform's XMPP
// account against a plain gloox echo client, and beside it two plain gloox
// clients (pinger and the same echo), and a plain pair that speaks the same
// stream as the account: stream management with an acknowledgement asked
// for every 16 stanzas sent, carbons enabled, messages with a thread and
// the delivery-report rules, sent and received on a connection thread of
// its own (gloox's stream is driven by one thread only: two threads writing
// one TLS session garble it and the server drops the stream) and answers
// handed over to the waiting thread through a queue, as the account does. The account's own cost is
// its ratio to that pair. The platform's send is
// queued to its connection thread and its answer comes back through the
// context store's event; the plain pinger sends and receives on its own
// thread. Three thousand ping-pongs a side, in blocks of ten, the blocks of the
// three sides interleaved at random: the machine's load drifts within a
// second, and in long blocks each side met another load. At the end: the
// median and the mean over every ping-pong of each side and the account's
// ratios to both pairs (goal: at most 1.2 to the pair that speaks its
// stream). On a busy machine run it
// as "chrt -f 10 build/bin/bench_xmpp_roundtrip" (prosody inherits it).
// Run: build/bin/bench_xmpp_roundtrip
#include "Spread.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <gloox/carbons.h>
#include <gloox/client.h>
#include <gloox/connectiontcpbase.h>
#include <gloox/iq.h>
#include <gloox/connectionlistener.h>
#include <gloox/message.h>
#include <gloox/messagehandler.h>
#include <gloox/tlsdefault.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/eventfd.h>
#include <unistd.h>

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

// Ping-pongs per block, and blocks per side.
constexpr int kBlockSize = 10;
constexpr int kBlocks = 300;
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

// The delivery-report rules the account puts on every chat message.
class DeliveryRules final : public gloox::StanzaExtension
{
public:
    DeliveryRules()
        : gloox::StanzaExtension(gloox::ExtUser + 90)
    {
    }
    const std::string& filterString() const override
    {
        static const std::string none;
        return none;
    }
    gloox::StanzaExtension* newInstance(const gloox::Tag*) const override { return nullptr; }
    gloox::Tag* tag() const override
    {
        auto* amp = new gloox::Tag("amp");
        amp->setXmlns("http://jabber.org/protocol/amp");
        amp->addAttribute("per-hop", "false");
        for (const char* value : { "direct", "stored" }) {
            auto* rule = new gloox::Tag(amp, "rule");
            rule->addAttribute("condition", "deliver");
            rule->addAttribute("value", value);
            rule->addAttribute("action", "notify");
        }
        return amp;
    }
    gloox::StanzaExtension* clone() const override { return new DeliveryRules(*this); }
};

enum class Role
{
    Echo,
    Pinger,
    // A pinger speaking the account's stream, answers handed over.
    SameStreamPinger,
};

// A plain gloox client. As echo it answers every chat message at once from
// its receive thread; as pinger the benchmark thread drives it.
class PlainClient final : public gloox::ConnectionListener, public gloox::MessageHandler
{
public:
    PlainClient(const ProsodyServer& server, const QString& user, Role role)
        : m_client(gloox::JID((server.jid(user) + QStringLiteral("/bench")).toStdString()), "pw-" + user.toStdString())
        , m_echo(role == Role::Echo)
        , m_sameStream(role == Role::SameStreamPinger)
    {
        if (m_sameStream) {
            m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
            m_client.setStreamManagement(true, false);
            m_client.registerStanzaExtension(new gloox::Carbons());
        }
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
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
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
        if (m_sameStream) {
            gloox::IQ iq(gloox::IQ::Set, gloox::JID(), m_client.getID());
            iq.addExtension(new gloox::Carbons(gloox::Carbons::Enable));
            m_client.send(iq);
            m_threadId = m_client.getID();
        }
        if (m_echo)
            m_thread = std::thread([this] {
                while (!m_stop && m_client.recv(100000) == gloox::ConnNoError) { }
            });
        if (m_sameStream) {
            if (m_wakeFd < 0)
                return false;
            m_thread = std::thread([this] { runSameStream(); });
        }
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

    // Same-stream pinger: the message as the account sends it; the receive
    // thread hands the answer over.
    bool handedOverPingPong(const std::string& to, const std::string& id)
    {
        if (m_streamEnded)
            return false;
        {
            std::lock_guard<std::mutex> lock(m_handOverMutex);
            m_outbox.emplace_back(to, id);
        }
        const uint64_t one = 1;
        if (::write(m_wakeFd, &one, sizeof(one)) != sizeof(one))
            return false;
        const std::string expected = "r" + id;
        std::unique_lock<std::mutex> lock(m_handOverMutex);
        bool answered = false;
        m_handedOver.wait_for(lock, std::chrono::seconds(10), [&] {
            while (!m_answers.empty() && !answered) {
                answered = m_answers.front() == expected;
                m_answers.pop_front();
            }
            return answered || m_streamEnded;
        });
        return answered;
    }

    // The same-stream pinger's connection thread, the only one to touch its
    // stream: queued pings out, then whatever the socket has.
    void runSameStream()
    {
        const auto* tcp = dynamic_cast<const gloox::ConnectionTCPBase*>(m_client.connectionImpl());
        // As the account's socket: with acks and answers crossing as small
        // writes, Nagle would hold each write for the peer's delayed ack.
        const int on = 1;
        if (tcp && tcp->socket() >= 0)
            ::setsockopt(tcp->socket(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        while (!m_stop && tcp && tcp->socket() >= 0) {
            std::deque<std::pair<std::string, std::string>> outbox;
            {
                std::lock_guard<std::mutex> lock(m_handOverMutex);
                outbox.swap(m_outbox);
            }
            for (const auto& [to, id] : outbox) {
                const std::string body = "{\"id\":\"" + id + "\",\"body\":\"ping\"}";
                gloox::Message msg(gloox::Message::Chat, gloox::JID(to), body, std::string(), m_threadId);
                msg.setID(id);
                msg.addExtension(new DeliveryRules());
                m_client.send(msg);
                // As the account asks: once 16 stanzas went out since the last request.
                if (++m_sentSinceAck >= kAckEvery) {
                    m_sentSinceAck = 0;
                    m_client.reqStreamManagement();
                }
            }
            pollfd fds[2] = { { tcp->socket(), POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
            if (::poll(fds, 2, 100) < 0 && errno != EINTR)
                break;
            if (fds[1].revents & POLLIN) {
                uint64_t count = 0;
                if (::read(m_wakeFd, &count, sizeof(count)) < 0 && errno != EAGAIN)
                    break;
            }
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                if (m_client.recv(0) != gloox::ConnNoError)
                    break;
                // The server writes its ack request and the next stanza as two
                // small segments and holds the second until the first is
                // acknowledged: a delayed ack would cost 40 ms a time. The
                // kernel drops the flag by itself, so after every read.
                ::setsockopt(tcp->socket(), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof(on));
            }
        }
        // Waiters give up at once instead of at their limit.
        std::lock_guard<std::mutex> lock(m_handOverMutex);
        m_streamEnded = true;
        m_handedOver.notify_all();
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
        } else if (m_sameStream) {
            std::lock_guard<std::mutex> lock(m_handOverMutex);
            m_answers.push_back(id);
            m_handedOver.notify_all();
        } else if (id == "r" + m_expected) {
            m_answered = true;
        }
    }

    std::string bare() { return m_client.jid().bare(); }

private:
    gloox::Client m_client;
    bool m_echo;
    bool m_sameStream;
    std::string m_threadId;
    static constexpr int kAckEvery = 16;
    int m_sentSinceAck = 0;
    int m_wakeFd = -1;
    std::atomic_bool m_streamEnded { false };
    std::deque<std::pair<std::string, std::string>> m_outbox;
    std::mutex m_handOverMutex;
    std::condition_variable m_handedOver;
    std::deque<std::string> m_answers;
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
        for (const char* user : { "alice", "echo", "pinger", "twin" })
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

        echo = std::make_unique<PlainClient>(prosody, QStringLiteral("echo"), Role::Echo);
        pinger = std::make_unique<PlainClient>(prosody, QStringLiteral("pinger"), Role::Pinger);
        twin = std::make_unique<PlainClient>(prosody, QStringLiteral("twin"), Role::SameStreamPinger);
        if (!echo->start() || !pinger->start() || !twin->start())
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
        twin.reset();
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
    std::unique_ptr<PlainClient> twin;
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
std::vector<double> g_sameStreamTimes;
// Ping-pongs that got no answer in time, by side.
std::map<const std::vector<double>*, int> g_missed;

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

// Times one side's ping-pongs into `times`; `pingPong` is given the round's
// number and tells whether the answer came.
template<typename PingPong>
void timePingPongs(benchmark::State& state, std::vector<double>& times, const char* failure, PingPong pingPong)
{
    static std::map<const std::vector<double>*, int> rounds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!pingPong(++rounds[&times])) {
            // Reported at the end; the side's remaining ping-pongs of this block are skipped.
            ++g_missed[&times];
            state.SkipWithError(failure);
            break;
        }
        times.push_back(since(start));
    }
}

void BM_PlatformAccountPingPong(benchmark::State& state)
{
    Fixture& f = fixture();
    timePingPongs(state, g_platformTimes, "no answer within 10 s", [&f](int round) { return f.platformPingPong(round); });
}

void BM_PlainGlooxPingPong(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string echo = f.echo->bare();
    timePingPongs(state, g_plainTimes, "the plain stream ended",
        [&f, &echo](int round) { return f.pinger->pingPong(echo, "g" + std::to_string(round)); });
}

void BM_SameStreamPingPong(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string echo = f.echo->bare();
    timePingPongs(state, g_sameStreamTimes, "no answer within 10 s",
        [&f, &echo](int round) { return f.twin->handedOverPingPong(echo, "s" + std::to_string(round)); });
}

BENCHMARK(BM_SameStreamPingPong)
    ->Iterations(kBlockSize)
    ->Repetitions(kBlocks)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_PlatformAccountPingPong)
    ->Iterations(kBlockSize)
    ->Repetitions(kBlocks)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_PlainGlooxPingPong)
    ->Iterations(kBlockSize)
    ->Repetitions(kBlocks)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // As in a normal run: no debug lines (the stream's XML among them).
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // Blocks of the three interleaved at random, and only each side's
    // summary shown, unless the command line says.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    const auto given = [&args](const char* option) {
        return std::any_of(args.begin() + 1, args.end(), [option](const char* a) { return std::strstr(a, option); });
    };
    if (!given("random_interleaving"))
        args.insert(args.begin() + 1, interleave);
    if (!given("aggregates_only"))
        args.insert(args.begin() + 1, aggregates);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    // A side that stalled is named, never waited for beyond its limit.
    for (const auto& [side, name] : { std::pair { &g_platformTimes, "platform account" },
             std::pair { &g_sameStreamTimes, "same-stream pair" }, std::pair { &g_plainTimes, "plain pair" } }) {
        if (g_missed[side] > 0)
            std::printf("%s: %d block(s) ended without an answer within 10 s\n", name, g_missed[side]);
    }
    if (!g_platformTimes.empty() && !g_plainTimes.empty() && !g_sameStreamTimes.empty()) {
        std::printf("\nping-pongs: %zu platform, %zu same-stream pair, %zu plain pair (blocks of %d):\n",
            g_platformTimes.size(), g_sameStreamTimes.size(), g_plainTimes.size(), kBlockSize);
        const auto line = [](const char* what, double ours, double same, double plain, bool goal) {
            const double ratio = ours / same;
            std::printf("%-8s platform account %8.0f us  vs  same-stream pair %8.0f us  ratio %.2f", what, ours, same,
                ratio);
            if (goal) {
                // The middle half of the platform's ping-pongs against the
                // same-stream pair's median.
                bench::Spread spread = bench::middleHalfOf(g_platformTimes);
                spread = { spread.lo / same, spread.hi / same };
                std::printf(" (goal <= %.2f)%s, spread %.2f-%.2f", kGoal, bench::verdict(ratio, kGoal, spread), spread.lo,
                    spread.hi);
            }
            std::printf("  [plain pair %8.0f us, ratio %.2f]\n", plain, ours / plain);
        };
        const auto fastest = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
        line("median", median(g_platformTimes), median(g_sameStreamTimes), median(g_plainTimes), true);
        line("mean", mean(g_platformTimes), mean(g_sameStreamTimes), mean(g_plainTimes), false);
        line("fastest", fastest(g_platformTimes), fastest(g_sameStreamTimes), fastest(g_plainTimes), false);
    }
    return 0;
}
