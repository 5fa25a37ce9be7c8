// The stand-in's live-broker source, against a loopback stand-in for the management API
// (fake_management.py) that answers JSON captured from a real broker with traffic, or
// misbehaves as the login name in the URL asks.

#include "closed_port.h"
#include "exchange.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <array>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ostrane_test;

namespace
{

// Expected values: "#n" a number (int32, or int16 with width 2), else trimmed text.
QByteArray field(const QByteArray &record, int offset, int width)
{
    if (width == 4)
        return QByteArray::number(int32At(record, offset));
    if (width == 2)
        return QByteArray::number(int16At(record, offset));
    return trimmedText(record, offset, width);
}

QByteArray conversationId(const QByteArray &channel, const QByteArray &connectedAt)
{
    return QCryptographicHash::hash(channel + "|" + connectedAt, QCryptographicHash::Sha1)
        .toHex()
        .toUpper()
        .left(16);
}

// A file of the test's own with the mode the row asks for.
bool writeFile(const QString &path, const QByteArray &text, int mode)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text) == text.size() && file.flush() &&
           ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// What the library writes to stderr while it lives.
class CapturedStderr
{
public:
    CapturedStderr()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~CapturedStderr() { take(); }
    QByteArray take()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
        }
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

class tst_OstraneLive : public QObject
{
    Q_OBJECT
    QProcess m_server;
    QTemporaryDir m_home;
    QByteArray m_port, m_tlsPort;

    QByteArray url(const QByteArray &login = {}) const
    {
        return "http://" + (login.isEmpty() ? QByteArray() : login + "@") + "127.0.0.1:" + m_port;
    }
    int getsBy(const QByteArray &login)
    {
        for (int i = 0; i < 5; ++i) { // the server's log lines arrive on their own time
            m_server.waitForReadyRead(50);
            m_log += m_server.readAll();
        }
        return int(m_log.count("GET " + login + " "));
    }
    QByteArray m_log;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void mapping_readsEveryKindAsCaptured_data();
    void mapping_readsEveryKindAsCaptured();
    void outcome_endsTheConversationAsTheTableSays_data();
    void outcome_endsTheConversationAsTheTableSays();
    void caps_cutListsAndNameTheTrueCount_data();
    void caps_cutListsAndNameTheTrueCount();
    void names_tellEveryServiceAndUserApart();
    void queueList_servesTheQueuesThatMatter();
    void hiddenVhosts_saidByTheKindsThatReadQueues_data();
    void hiddenVhosts_saidByTheKindsThatReadQueues();
    void counts_followTheMappingBeyondTheServedQueues_data();
    void counts_followTheMappingBeyondTheServedQueues();
    void hostileBody_costsBoundedMemory();
    void startUp_sharesOneSnapshotAmongTheKinds();
    void round_fetchesEachEndpointOnce_data();
    void round_fetchesEachEndpointOnce();
    void round_endsByItsDeadline();
    void credentialsAndTls_data();
    void credentialsAndTls();
    void passwordInUrl_neverReachesATextOrTheLog_data();
    void passwordInUrl_neverReachesATextOrTheLog();
    void namedBroker_answersWithItsOwnLoginOrIsRefused_data();
    void namedBroker_answersWithItsOwnLoginOrIsRefused();
    void namedBrokers_listIsReadAgainWhenItChanges();
};

void tst_OstraneLive::initTestCase()
{
    // No netrc of the person running the tests, and short waits.
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("OSTRANE_HTTP_TIMEOUT_MS", "1000");
    qputenv("OSTRANE_BROKERS", m_home.filePath("brokers.json").toLocal8Bit());
    // A certificate for 127.0.0.1, made for this run.
    const QString cert = m_home.filePath("cert.pem"), key = m_home.filePath("key.pem");
    QCOMPARE(
        QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj",
                                      "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                                      "-days", "1", "-keyout", key, "-out", cert}),
        0);
    m_server.start("/usr/bin/python3", {FAKE_MANAGEMENT, FIXTURES, cert, key});
    QVERIFY(m_server.waitForStarted(5000));
    for (int i = 0; i < 100 && m_tlsPort.isEmpty(); ++i) {
        if (!m_server.canReadLine() && !m_server.waitForReadyRead(100))
            continue;
        const QByteArray line = m_server.readLine().trimmed();
        if (line.startsWith("PORT "))
            m_port = line.mid(5);
        else if (line.startsWith("TLSPORT "))
            m_tlsPort = line.mid(8);
    }
    QVERIFY(!m_port.isEmpty() && !m_tlsPort.isEmpty());
}

void tst_OstraneLive::cleanupTestCase()
{
    m_server.closeWriteChannel(); // the server ends when its stdin closes
    if (!m_server.waitForFinished(3000))
        m_server.kill();
    m_server.waitForFinished(1000);
}

void tst_OstraneLive::mapping_readsEveryKindAsCaptured_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("replySize");
    QTest::addColumn<int>("index"); // object in conversation order
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("expected");
    const auto row = [](const char *name, KindInfo k, int index, int offset, int width,
                        const QByteArray &expected) {
        QTest::newRow(name) << k.code << k.replySize << index << offset << width << expected;
    };
    row("broker platform", broker, 0, 32, 8, "OTP 25.2");
    row("broker run_time", broker, 0, 40, 4, "107");
    row("broker num_long KiB", broker, 0, 48, 4, "9873508");
    row("broker short_act", broker, 0, 64, 4, "112");
    row("broker short_size", broker, 0, 76, 4, "7");
    row("broker num_service", broker, 0, 80, 4, "4");
    row("broker num_server", broker, 0, 88, 4, "5");
    row("broker server_act", broker, 0, 92, 4, "5");
    row("broker num_client", broker, 0, 100, 4, "6");
    row("broker client_act", broker, 0, 104, 4, "4");
    row("broker num_conv", broker, 0, 112, 4, "10");
    row("worker id", worker, 0, 32, 2, "1");
    row("worker call_sum", worker, 0, 36, 4,
        QByteArray::number(176 + 170 + 180 + 173 + 363 + 353 + 356 + 343 + 363 + 2 + 3 + 320 + 308 +
                           9 + 320 + 307));
    row("service 1 name", service, 0, 64, 32, "order-server");
    row("service 2 repeated name", service, 1, 64, 32, "order-server~2");
    row("service 2 queue", service, 1, 96, 32, "orders");
    row("service 3 ttl s", service, 2, 136, 4, "30");
    row("service 3 type", service, 2, 128, 8, "classic");
    row("service 4 class", service, 3, 32, 32, "billing");
    row("service 5 queue", service, 4, 96, 32, "reports");
    row("service 5 pending", service, 4, 180, 4, "108");
    row("service 5 req_sum", service, 4, 188, 4, "139");
    row("user 2 id", user, 1, 32, 32, "order-server~2");
    row("user 1 peer", user, 0, 64, 28, "127.0.0.1:43170");
    row("user 1 char", user, 0, 92, 28, "guest@/");
    row("user 1 token", user, 0, 120, 32, "Pika Python Client Library");
    row("user 1 endian", user, 0, 154, 2, "-1");
    row("user 1 waiting", user, 0, 156, 2, "5");
    row("user 1 waits for", user, 0, 160, 16, "NEW");
    row("user 1 wait service", user, 0, 240, 32, "orders");
    row("user 1 sum delivered", user, 0, 304, 4, "170");
    row("user 3 busy", user, 2, 156, 2, "0");
    row("user 4 client, no wait", user, 3, 240, 32, "");
    row("user 4 sum published", user, 3, 304, 4, "356");
    row("user 5 idle seconds", user, 4, 280, 4, "3");
    row("user 9 no channel", user, 8, 280, 4, "6");
    row("user 9 heartbeat", user, 8, 284, 4, "30");
    row("conv 1 id", conversation, 0, 32, 16,
        conversationId("127.0.0.1:43170 -> 127.0.0.1:44837 (1)", "1796702587776"));
    row("conv 1 server", conversation, 0, 48, 32, "order-server");
    row("conv 1 service", conversation, 0, 352, 32, "orders");
    row("conv 1 consumes", conversation, 0, 392, 2, "0");
    row("conv 4 client", conversation, 3, 168, 32, "shop-client");
    row("conv 4 no server", conversation, 3, 48, 32, "");
    row("conv 5 idle", conversation, 4, 388, 4, "3");
    row("conv 5 type", conversation, 4, 392, 2, "1");
}

void tst_OstraneLive::mapping_readsEveryKindAsCaptured()
{
    QFETCH(int, code);
    QFETCH(int, replySize);
    QFETCH(int, index);
    QFETCH(int, offset);
    QFETCH(int, width);
    QFETCH(QByteArray, expected);
    const QList<QByteArray> replies = walk(KindInfo{code, replySize}, url());
    QVERIFY(index < replies.size());
    QCOMPARE(field(replies[index], offset, width), expected);
}

void tst_OstraneLive::outcome_endsTheConversationAsTheTableSays_data()
{
    QTest::addColumn<QByteArray>("login"); // picks the misbehaviour; "closed": a closed port
    QTest::addColumn<QByteArray>("opening");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("errorCode");
    QTest::newRow("401") << QByteArray("nologin") << QByteArray("0002")
                         << QByteArray("HTTP 401 Login failed") << 401;
    QTest::newRow("500") << QByteArray("fail500") << QByteArray("0003")
                         << QByteArray("HTTP 500 on /api/queues") << 500;
    QTest::newRow("refused") << QByteArray("closed") << QByteArray("0003")
                             << QByteArray("Broker not reachable 127.0.0.1:") << 1;
    QTest::newRow("stall") << QByteArray("stall") << QByteArray("0003")
                           << QByteArray("Broker timed out 127.0.0.1:") << 2;
    QTest::newRow("truncated") << QByteArray("truncated") << QByteArray("0003")
                               << QByteArray("Unreadable JSON from /api/queues") << 4;
    QTest::newRow("deep") << QByteArray("deep") << QByteArray("0003")
                          << QByteArray("Unreadable JSON from /api/queues") << 4;
    QTest::newRow("huge") << QByteArray("huge") << QByteArray("0003")
                          << QByteArray("Unreadable JSON from /api/queues") << 4;
    QTest::newRow("huge numbers") << QByteArray("bignum") << QByteArray("0000") << QByteArray("Ok")
                                  << 0;
    QTest::newRow("wrong types") << QByteArray("types") << QByteArray("0000") << QByteArray("Ok")
                                 << 0;
}

void tst_OstraneLive::outcome_endsTheConversationAsTheTableSays()
{
    QFETCH(QByteArray, login);
    QFETCH(QByteArray, opening);
    QFETCH(QByteArray, text);
    QFETCH(int, errorCode);
    QByteArray id = url(login);
    if (login == "closed")
        id = "http://127.0.0.1:" + QByteArray::number(closedPort());

    Exchange x(service, id);
    QCOMPARE(x.call(), 0);
    QVERIFY(x.guardsIntact());
    QCOMPARE(x.resultCode(), opening);
    QVERIFY2(x.text().startsWith(text), x.text().constData());
    QCOMPARE(x.header(0), errorCode);
    // Whatever the first answer, the conversation ends soon after: "0002" never twice.
    // A failure names itself in every reply, the closing one too, and writes no object.
    int calls = 1;
    for (; calls < 2000 && x.resultCode() != "0003"; ++calls) {
        x.followUp(x.convId());
        QCOMPARE(x.call(), 0);
        QVERIFY(x.guardsIntact());
        QCOMPARE_NE(x.resultCode(), QByteArray("0002"));
    }
    QCOMPARE(x.header(0), errorCode);
    if (errorCode != 0)
        QCOMPARE(x.object(), QByteArray(service.replySize - 32, untouched));
    QVERIFY(calls < 2000);
}

void tst_OstraneLive::caps_cutListsAndNameTheTrueCount_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("replySize");
    QTest::addColumn<int>("served");
    QTest::addColumn<int>("total");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("services") << service.code << service.replySize << 999 << 5000
                              << QByteArray("Ok, 999 of 5000 services");
    QTest::newRow("conversations") << conversation.code << conversation.replySize << 99 << 220
                                   << QByteArray("Ok, 99 of 220 channels");
}

void tst_OstraneLive::caps_cutListsAndNameTheTrueCount()
{
    QFETCH(int, code);
    QFETCH(int, replySize);
    QFETCH(int, served);
    QFETCH(int, total);
    QFETCH(QByteArray, text);
    Exchange x(KindInfo{code, replySize}, url("many"));
    QCOMPARE(x.call(), 0);
    QCOMPARE(x.text().trimmed(), text);
    QCOMPARE(x.header(1), total);
    const QList<QByteArray> replies = walk(KindInfo{code, replySize}, url("many"));
    QCOMPARE(replies.size(), served);
    if (code == service.code) // the most messages; Latin-1, "?" beyond it, cut with a mark
        QCOMPARE(replies[0].mid(96, 32), QByteArray("q-4001-\xFC?-a-name-longer-t~E51863"));
}

void tst_OstraneLive::names_tellEveryServiceAndUserApart()
{
    const QList<QByteArray> services = walk(service, url("names"));
    QCOMPARE(services.size(), 4);
    // Nobody's queues: a server name per vhost, each service with its own numbers.
    QCOMPARE(field(services[0], 64, 32) + " " + field(services[0], 160, 4), "-/ 3");
    QCOMPARE(field(services[1], 64, 32) + " " + field(services[1], 160, 4), "-billing 7");
    QCOMPARE(field(services[3], 160, 4), "13");
    // Names equal in their first 32 characters stay apart: server class, name, service.
    const QRegularExpression cut("^[-vq]{25}~[0-9A-F]{6}$");
    for (const int offset : {32, 64, 96}) {
        QVERIFY2(cut.match(services[2].mid(offset, 32)).hasMatch(), services[2].constData());
        QCOMPARE_NE(services[2].mid(offset, 32), services[3].mid(offset, 32));
    }
    // A second round: each queue keeps its own high-water mark, also where two vhosts
    // hold queues of one name ("idle": 3 and 7 messages).
    const QList<QByteArray> again = walk(service, url("names"));
    QCOMPARE(field(again[0], 64, 32) + " " + field(again[0], 164, 4), "-/ 3");
    QCOMPARE(field(again[1], 64, 32) + " " + field(again[1], 164, 4), "-billing 7");
    const QList<QByteArray> users = walk(user, url("names"));
    QCOMPARE(users.size(), 2);
    QCOMPARE_NE(users[0].mid(32, 32), users[1].mid(32, 32));
}

void tst_OstraneLive::queueList_servesTheQueuesThatMatter()
{
    // 1006 queues over 3 vhosts: the 20 with messages and no consumer come last in the
    // broker's list and hold the fewest messages; one unsorted list, then 999 served.
    const QByteArray id = url("spread");
    Exchange b(broker, id);
    QCOMPARE(b.call(), 0);
    QCOMPARE(getsBy("spread"), 7);
    QVERIFY(m_log.contains("GET spread /api/vhosts"));
    QVERIFY(!m_log.contains("sort=") && !m_log.contains("page="));
    Exchange x(service, id);
    QCOMPARE(x.call(), 0);
    QCOMPARE(x.text().trimmed(), QByteArray("Ok, 999 of 1006 services"));
    QCOMPARE(x.header(1), 1006);
    int stuck = 0;
    for (const QByteArray &reply : walk(service, id))
        stuck += reply.mid(96, 6) == "stuck-" ? 1 : 0;
    QCOMPARE(stuck, 20);
}

void tst_OstraneLive::hiddenVhosts_saidByTheKindsThatReadQueues_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("replySize");
    QTest::addColumn<QByteArray>("opening");
    const QByteArray said = "2 vhosts not readable by hidden";
    const auto row = [](const char *name, const KindInfo &k, const QByteArray &opening) {
        QTest::newRow(name) << k.code << k.replySize << opening;
    };
    row("broker", broker, said);
    row("services", service, said);
    row("conversations", conversation, said);
    row("workers: no queue read", worker, "Ok");
}

void tst_OstraneLive::hiddenVhosts_saidByTheKindsThatReadQueues()
{
    QFETCH(int, code);
    QFETCH(int, replySize);
    QFETCH(QByteArray, opening);
    QTest::qWait(2100); // a round of its own
    getsBy("hidden");
    const int asked = int(m_log.count("GET hidden /api/exchanges"));
    Exchange x(KindInfo{code, replySize}, url("hidden"));
    QCOMPARE(x.call(), 0);
    QCOMPARE(x.text().trimmed(), opening);
    getsBy("hidden");
    QCOMPARE(int(m_log.count("GET hidden /api/exchanges")) - asked, code == worker.code ? 0 : 1);
}

void tst_OstraneLive::counts_followTheMappingBeyondTheServedQueues_data()
{
    // 1040 queues backing up, "work" consumed by server-1 and served by none of the 999,
    // 60 reply queues of 30 clients: the totals count what the mapping says.
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("replySize");
    QTest::addColumn<int>("offset"); // in the first object; -1: the reply's total
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("expected");
    const auto row = [](const char *name, KindInfo k, int offset, int width, const char *value) {
        QTest::newRow(name) << k.code << k.replySize << offset << width << QByteArray(value);
    };
    row("broker num_service: not reply queues", broker, 80, 4, "1041");
    row("broker service_act", broker, 84, 4, "1");
    row("broker num_server: its queue is not served", broker, 88, 4, "1");
    row("broker num_client: reply consumers", broker, 100, 4, "30");
    row("broker num_conv", broker, 112, 4, "31");
    row("services total", service, -1, 4, "1041");
    row("users total", user, -1, 4, "31");
    row("conversations total", conversation, -1, 4, "31");
    row("server-1 waits on its queue", user, 240, 32, "work");
}

void tst_OstraneLive::counts_followTheMappingBeyondTheServedQueues()
{
    QFETCH(int, code);
    QFETCH(int, replySize);
    QFETCH(int, offset);
    QFETCH(int, width);
    QFETCH(QByteArray, expected);
    Exchange x(KindInfo{code, replySize}, url("replies"));
    QCOMPARE(x.call(), 0);
    QCOMPARE(x.resultCode(), QByteArray("0000"));
    QCOMPARE(offset < 0 ? QByteArray::number(x.header(1)) : field(x.reply, offset, width),
             expected);
}

static qint64 statusKiB(const QByteArray &key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key + ":"))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void tst_OstraneLive::hostileBody_costsBoundedMemory()
{
    // 32 MiB of empty objects as the queue list: read as zero-valued queues, kept up to
    // the cap and counted beyond it, within 100 MB of what the process held before, and
    // within the round's time.
    QFile clear("/proc/self/clear_refs"); // "5" starts the peak (VmHWM) again
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        QSKIP("cannot reset the peak resident size");
    clear.close();
    qputenv("OSTRANE_HTTP_TIMEOUT_MS", "5000"); // 32 MiB in time on a busy machine too
    const auto restore = qScopeGuard([] { qputenv("OSTRANE_HTTP_TIMEOUT_MS", "1000"); });
    const qint64 before = statusKiB("VmRSS");
    Exchange x(service, url("empties"));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(x.call(), 0);
    QVERIFY2(clock.elapsed() < 6000, QByteArray::number(clock.elapsed()).constData());
    const qint64 peak = statusKiB("VmHWM");
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer's redzones and its quarantine of freed blocks come on top: 130 MB on
    // this machine where the plain build stays under 100.
    constexpr qint64 boundKiB = 160 * 1024;
#else
    constexpr qint64 boundKiB = 100 * 1024;
#endif
    QVERIFY2(peak - before < boundKiB, QByteArray::number(peak - before).constData());
    if (x.resultCode() == "0000") { // read in time: capped, with the true count
        QCOMPARE(x.header(1), ((32 << 20) - 5) / 3 + 1);
        QCOMPARE(trimmedText(x.reply, 64, 32), QByteArray("-"));
    } else { // a slow machine: the reading ends with the round, a clean failure
        QCOMPARE(x.resultCode(), QByteArray("0003"));
        QCOMPARE(x.header(0), 6);
    }
}

void tst_OstraneLive::startUp_sharesOneSnapshotAmongTheKinds()
{
    const QByteArray id = url("count");
    for (const KindInfo k : {broker, worker, service, user, conversation}) {
        Exchange x(k, id);
        QCOMPARE(x.call(), 0);
        QCOMPARE(x.resultCode(), QByteArray("0000"));
    }
    QVERIFY2(getsBy("count") >= 1 && getsBy("count") <= 7, m_log.right(2000).constData());
}

void tst_OstraneLive::round_fetchesEachEndpointOnce_data()
{
    // Opening calls in order: B W S U C the kinds, "." no call for 2.5 s, "~" 2 s of
    // calls to the demo broker every 100 ms. Expected: the GETs each kind's call made.
    QTest::addColumn<QByteArray>("login");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<QByteArray>("calls");
    QTest::addColumn<QByteArray>("gets");
    // Every GET takes 0.7 s, the broker's seven 4.9 s; the rule is about counts, so the
    // round's deadline (round_endsByItsDeadline) is set out of the way.
    const QList<std::array<const char *, 3>> rows = {
        {{"window start-up", "BWSUC", "70000"}},
        {{"auto-refresh round after an interval", "BWSUC.BWSUC", "70000.70000"}},
        {{"morvain-snapshot round, then a scrape at once", "BWSUCBWSUC", "7000070000"}},
        {{"a tab refreshed by hand asks again", "SS", "44"}},
        {{"kinds in another order share the round", "SUWCB", "41101"}},
        {{"no call for a while ends the round", "S.U", "4.5"}},
    };
    for (int i = 0; i < int(rows.size()); ++i)
        QTest::newRow(rows[i][0]) << "s700" + QByteArray(1, char('a' + i)) << 20000
                                  << QByteArray(rows[i][1]) << QByteArray(rows[i][2]);
    // Busy all along, no kind twice: the round still ends 5 s past its 0.5 s deadline.
    QTest::newRow("a round never outlives its bound")
        << QByteArray("s0z") << 500 << QByteArray("S~~~B") << QByteArray("4~~~7");
}

void tst_OstraneLive::round_fetchesEachEndpointOnce()
{
    QFETCH(QByteArray, login);
    QFETCH(int, deadlineMs);
    QFETCH(QByteArray, calls);
    QFETCH(QByteArray, gets);
    qputenv("OSTRANE_HTTP_TIMEOUT_MS", QByteArray::number(deadlineMs));
    const auto restore = qScopeGuard([] { qputenv("OSTRANE_HTTP_TIMEOUT_MS", "1000"); });
    const QMap<char, KindInfo> kinds = {
        {'B', broker}, {'W', worker}, {'S', service}, {'U', user}, {'C', conversation}};
    const QByteArray id = url(login);
    QByteArray made;
    int before = getsBy(login);
    for (const char c : calls) {
        if (c == '.') {
            QTest::qWait(2500);
        } else if (c == '~') {
            for (int i = 0; i < 20; ++i) {
                Exchange demo(broker);
                QCOMPARE(demo.call(), 0);
                QTest::qWait(100);
            }
        } else {
            Exchange x(kinds.value(c), id);
            QCOMPARE(x.call(), 0);
            QVERIFY2(x.resultCode() == "0000", x.text().constData());
            const int now = getsBy(login);
            made += QByteArray::number(now - before);
            before = now;
            continue;
        }
        made += c;
    }
    QCOMPARE(made, gets);
}

void tst_OstraneLive::round_endsByItsDeadline()
{
    // 4.5 s a GET against a 5 s round: the second GET gets half a second and the call
    // returns within six, naming the round as what ran out.
    qputenv("OSTRANE_HTTP_TIMEOUT_MS", "5000");
    const auto restore = qScopeGuard([] { qputenv("OSTRANE_HTTP_TIMEOUT_MS", "1000"); });
    Exchange x(service, url("sleep4500"));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(x.call(), 0);
    QVERIFY2(clock.elapsed() < 6000, QByteArray::number(clock.elapsed()).constData());
    QCOMPARE(x.resultCode(), QByteArray("0003"));
    QVERIFY2(x.text().startsWith("Broker timed out 127.0.0.1:"), x.text().constData());
    QCOMPARE(x.header(0), 6);
}

void tst_OstraneLive::credentialsAndTls_data()
{
    QTest::addColumn<QByteArray>("scheme");
    QTest::addColumn<QByteArray>("netrc"); // written to $HOME/.netrc for the row
    QTest::addColumn<bool>("caFile");      // OSTRANE_CAINFO names the server's certificate
    QTest::addColumn<QByteArray>("opening");
    QTest::addColumn<QByteArray>("text");
    // Each row its own broker URL (a path), so that no snapshot of another row is shared.
    QTest::newRow("netrc names the host")
        << QByteArray("http") << QByteArray("machine 127.0.0.1 login nologin password x") << false
        << QByteArray("0002") << QByteArray("HTTP 401 Login failed");
    QTest::newRow("netrc names another host")
        << QByteArray("http") << QByteArray("machine 127.0.0.9 login nologin password x") << false
        << QByteArray("0000") << QByteArray("Ok");
    // Nothing but a regular file of at most 64 KiB is read: a FIFO must not hang.
    QTest::newRow("netrc over 64 KiB")
        << QByteArray("http")
        << QByteArray("machine 127.0.0.1 login nologin password x") + QByteArray(70000, ' ')
        << false << QByteArray("0000") << QByteArray("Ok");
    QTest::newRow("netrc a FIFO") << QByteArray("http") << QByteArray("FIFO") << false
                                  << QByteArray("0000") << QByteArray("Ok");
    QTest::newRow("https, CA file")
        << QByteArray("https") << QByteArray() << true << QByteArray("0000") << QByteArray("Ok");
    QTest::newRow("https, untrusted") << QByteArray("https") << QByteArray() << false
                                      << QByteArray("0003") << QByteArray("TLS failed 127.0.0.1:");
}

void tst_OstraneLive::credentialsAndTls()
{
    QFETCH(QByteArray, scheme);
    QFETCH(QByteArray, netrc);
    QFETCH(bool, caFile);
    QFETCH(QByteArray, opening);
    QFETCH(QByteArray, text);
    QFile file(m_home.filePath(".netrc"));
    if (netrc == "FIFO") {
        QVERIFY(::mkfifo(QFile::encodeName(file.fileName()).constData(), 0600) == 0);
    } else {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(netrc);
        file.close();
    }
    if (caFile)
        qputenv("OSTRANE_CAINFO", m_home.filePath("cert.pem").toLocal8Bit());
    const auto restore = qScopeGuard([&] {
        qunsetenv("OSTRANE_CAINFO");
        file.remove();
    });
    static int row = 0;
    const QByteArray id = scheme + "://127.0.0.1:" + (scheme == "https" ? m_tlsPort : m_port) +
                          "/" + QByteArray::number(++row);
    Exchange x(service, id);
    qputenv("OSTRANE_LOG", "1");
    CapturedStderr log;
    QCOMPARE(x.call(), 0);
    qunsetenv("OSTRANE_LOG");
    QCOMPARE(x.resultCode(), opening);
    QVERIFY2(x.text().startsWith(text), x.text().constData());
    if (netrc == "FIFO" || netrc.size() > 65536)
        QVERIFY(log.take().contains("OSTRANE: ~/.netrc ignored"));
}

void tst_OstraneLive::passwordInUrl_neverReachesATextOrTheLog_data()
{
    QTest::addColumn<QByteArray>("id"); // PORT: the fake server's, CLOSED: a closed port
    QTest::addColumn<QByteArray>("opening");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("password works")
        << QByteArray("http://pw:Qz7k@127.0.0.1:PORT") << QByteArray("0000") << QByteArray("Ok");
    QTest::newRow("wrong password") << QByteArray("http://pw:Qz9k@127.0.0.1:PORT/")
                                    << QByteArray("0002") << QByteArray("HTTP 401 Login failed");
    QTest::newRow("slash in password")
        << QByteArray("http://pw:Qz/k@127.0.0.1:PORT") << QByteArray("0003")
        << QByteArray("Broker not reachable 127.0.0.1:");
    QTest::newRow("refused") << QByteArray("http://pw:Qz7k@127.0.0.1:CLOSED") << QByteArray("0003")
                             << QByteArray("Broker not reachable 127.0.0.1:");
    QTest::newRow("no port, slashes") << QByteArray("http://pw:Qz//@127.0.0.1:PORT")
                                      << QByteArray("0003") << QByteArray("Broker not reachable");
}

void tst_OstraneLive::passwordInUrl_neverReachesATextOrTheLog()
{
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, opening);
    QFETCH(QByteArray, text);
    id.replace("PORT", m_port).replace("CLOSED", QByteArray::number(closedPort()));
    QVERIFY(id.size() <= 32);
    qputenv("OSTRANE_LOG", "1");
    const auto restore = qScopeGuard([] { qunsetenv("OSTRANE_LOG"); });
    CapturedStderr log;
    QByteArray texts;
    Exchange x(service, id);
    for (int call = 0; call < 3; ++call) {
        QCOMPARE(x.call(), 0);
        if (call == 0) {
            QCOMPARE(x.resultCode(), opening);
            QVERIFY2(x.text().startsWith(text), x.text().constData());
        }
        texts += x.text() + "\n";
        if (x.resultCode() == "0003")
            break;
        x.followUp(x.convId());
    }
    texts += log.take();
    QVERIFY2(!texts.contains("Qz"), texts.constData());
}

void tst_OstraneLive::namedBroker_answersWithItsOwnLoginOrIsRefused_data()
{
    // PORT, TLSPORT, CERT and DIR stand for the server's ports, its certificate and the
    // test's folder; "-" in `seen` or `logged`: nothing to look for.
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("listMode");
    QTest::addColumn<QByteArray>("password"); // prod.pw, when not empty
    QTest::addColumn<int>("passwordMode");
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<int>("returned");
    QTest::addColumn<QByteArray>("opening");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QByteArray>("seen"); // in the server's log of GETs
    QTest::addColumn<QByteArray>("logged");
    const QByteArray longUrl = R"({"prod-01": {"url": "http://127.0.0.1:PORT/rabbitmq-prod-01/)"
                               R"(management", "user": "pw", "password_file": "prod.pw"}})";
    const QByteArray inline_ = R"({"prod": {"url": "http://127.0.0.1:PORT/inline", "user": "pw",)"
                               R"( "password": "Qz7k"}})";
    QTest::newRow("password file, long URL")
        << longUrl << 0644 << QByteArray("Qz7k\n") << 0600 << QByteArray("prod-01") << 0
        << QByteArray("0000") << QByteArray("Ok") << 0
        << QByteArray("GET pw /rabbitmq-prod-01/management/api/queues?") << QByteArray("-");
    QTest::newRow("wrong password in the file")
        << QByteArray(longUrl).replace("prod-01/", "wrong/") << 0644 << QByteArray("Qz9k\n") << 0600
        << QByteArray("prod-01") << 0 << QByteArray("0002") << QByteArray("HTTP 401 Login failed")
        << 401 << QByteArray("-") << QByteArray("-");
    // The scenario folder holds a prod.json too: the named broker wins.
    QTest::newRow("password, before a scenario")
        << inline_ << 0600 << QByteArray() << 0 << QByteArray("prod") << 0 << QByteArray("0000")
        << QByteArray("Ok") << 0 << QByteArray("GET pw /inline/api/") << QByteArray("-");
    QTest::newRow("login over the URL's")
        << QByteArray(R"({"prod": {"url": "http://nologin:x@127.0.0.1:PORT/url-login",)"
                      R"( "user": "pw", "password": "Qz7k"}})")
        << 0600 << QByteArray() << 0 << QByteArray("prod") << 0 << QByteArray("0000")
        << QByteArray("Ok") << 0 << QByteArray("GET pw /url-login/api/") << QByteArray("-");
    QTest::newRow("user, password from netrc")
        << QByteArray(R"({"u": {"url": "http://127.0.0.1:PORT/user-only", "user": "pw"}})") << 0644
        << QByteArray() << 0 << QByteArray("u") << 0 << QByteArray("0000") << QByteArray("Ok") << 0
        << QByteArray("GET pw /user-only/api/") << QByteArray("-");
    QTest::newRow("CA file and timeout of its own")
        << QByteArray(R"({"tls": {"url": "https://127.0.0.1:TLSPORT/tls", "user": "sleep400",)"
                      R"( "password": "x", "ca_file": "CERT", "timeout_ms": 4000}})")
        << 0600 << QByteArray() << 0 << QByteArray("tls") << 0 << QByteArray("0000")
        << QByteArray("Ok") << 0 << QByteArray("GET sleep400 /tls/api/") << QByteArray("-");
    QTest::newRow("password, list readable by others")
        << inline_ << 0644 << QByteArray() << 0 << QByteArray("prod") << 0 << QByteArray("0003")
        << QByteArray("brokers.json readable by others") << 7 << QByteArray("-")
        << QByteArray("DIR/brokers.json: holds a password and has mode 0644");
    QTest::newRow("password file readable by others")
        << longUrl << 0600 << QByteArray("Qz7k") << 0640 << QByteArray("prod-01") << 0
        << QByteArray("0003") << QByteArray("prod.pw readable by others") << 7 << QByteArray("-")
        << QByteArray("DIR/prod.pw");
    QTest::newRow("unknown name") << inline_ << 0600 << QByteArray() << 0 << QByteArray("staging")
                                  << -3 << QByteArray("0003")
                                  << QByteArray("Unknown broker ID staging") << -1
                                  << QByteArray("-") << QByteArray("-");
    QTest::newRow("malformed list, a scenario answers")
        << QByteArray(R"({"prod": {"url": "ftp://127.0.0.1"}})") << 0600 << QByteArray() << 0
        << QByteArray("prod") << 0 << QByteArray("0003") << QByteArray("End of conversation") << 0
        << QByteArray("-") << QByteArray("-");
    // The parser's own words would quote the password read so far.
    QTest::newRow("malformed list, no scenario")
        << QByteArray("{\"o\": {\"url\": \"http://127.0.0.1\", \"password\": \"Qz7k\t\"}}") << 0600
        << QByteArray() << 0 << QByteArray("other") << 0 << QByteArray("0003")
        << QByteArray("brokers.json malformed") << 7 << QByteArray("-")
        << QByteArray("brokers.json: JSON: syntax error at byte");
}

void tst_OstraneLive::namedBroker_answersWithItsOwnLoginOrIsRefused()
{
    QFETCH(QByteArray, list);
    QFETCH(int, listMode);
    QFETCH(QByteArray, password);
    QFETCH(int, passwordMode);
    QFETCH(QByteArray, id);
    QFETCH(int, returned);
    QFETCH(QByteArray, opening);
    QFETCH(QByteArray, text);
    QFETCH(int, errorCode);
    QFETCH(QByteArray, seen);
    QFETCH(QByteArray, logged);
    const QByteArray dir = m_home.path().toLocal8Bit();
    list.replace("TLSPORT", m_tlsPort).replace("PORT", m_port).replace("CERT", dir + "/cert.pem");
    // A ~/.netrc whose first login fails: a list's password wins over it, a list's user
    // alone takes its password from it.
    QVERIFY(writeFile(dir + "/.netrc",
                      "machine 127.0.0.1 login nologin password x\n"
                      "machine 127.0.0.1 login pw password Qz7k\n",
                      0600));
    QVERIFY(writeFile(dir + "/brokers.json", list, listMode));
    QVERIFY(writeFile(dir + "/prod.json", "{}", 0600));
    if (!password.isEmpty())
        QVERIFY(writeFile(dir + "/prod.pw", password, passwordMode));
    qputenv("OSTRANE_SCENARIO_DIR", dir);
    qputenv("OSTRANE_LOG", "1");
    const auto restore = qScopeGuard([&] {
        qunsetenv("OSTRANE_LOG");
        qunsetenv("OSTRANE_SCENARIO_DIR");
        QFile::remove(dir + "/.netrc");
        QFile::remove(dir + "/prod.pw");
    });
    CapturedStderr log;
    Exchange x(service, id);
    QCOMPARE(x.call(), returned);
    QVERIFY(x.guardsIntact());
    QCOMPARE(x.resultCode(), opening);
    QVERIFY2(x.text().startsWith(text), x.text().constData());
    if (errorCode >= 0)
        QCOMPARE(x.header(0), errorCode);
    const QByteArray written = x.text() + "\n" + log.take();
    if (seen != "-") {
        getsBy("-");
        QVERIFY2(m_log.contains(seen), m_log.right(1000).constData());
    }
    if (logged != "-")
        QVERIFY2(written.contains(logged.replace("DIR", dir)), written.constData());
    QVERIFY2(!written.contains("Qz"), written.constData());
}

void tst_OstraneLive::namedBrokers_listIsReadAgainWhenItChanges()
{
    // Each step a change the file's size, time or mode alone shows.
    const QString path = m_home.filePath("brokers.json");
    const QByteArray good = R"({"b": {"url": "http://127.0.0.1:PORT/first", "user": "pw",)"
                            R"( "password": "Qz7k"}})";
    const QByteArray other = R"({"b": {"url": "http://127.0.0.1:PORT/second", "user": "fail500"}})";
    const auto opening = [](QByteArray expected) {
        Exchange x(service, "b");
        return x.call() == 0 && x.text().startsWith(expected);
    };
    QVERIFY(writeFile(path, QByteArray(good).replace("PORT", m_port), 0600));
    QVERIFY(opening("Ok"));
    QVERIFY(writeFile(path, QByteArray(other).replace("PORT", m_port), 0600));
    QVERIFY(opening("HTTP 500 on /api/queues"));
    QVERIFY(writeFile(path, QByteArray(good).replace("PORT", m_port), 0600));
    QVERIFY(opening("Ok"));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0604) == 0);
    QVERIFY(opening("brokers.json readable by others"));
}

QTEST_MAIN(tst_OstraneLive)
#include "tst_ostrane_live.moc"
