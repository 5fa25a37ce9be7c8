// morvain-snapshot's monitoring modes run as operators run them: --check with rules and
// scenario files (its exit code and status line), and --listen answering HTTP on
// loopback (concurrent scrapes, bad requests, a round that fails as a whole, SIGTERM).

#include "temp_workdir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

#include <sys/stat.h>

#include <csignal>
#include <memory>

using namespace morvain::test;

namespace
{

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// "Broker.cfg" naming a scenario; the scenario folder is the working directory.
void writeConfig(const QByteArray &brokerId)
{
    QByteArray record = QByteArray("MONITOR").leftJustified(32, ' ') +
                        brokerId.leftJustified(32, ' ') + QByteArray(96, ' ');
    writeFile(QStringLiteral("Broker.cfg"), record);
}

QProcessEnvironment scenarioEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OSTRANE_SCENARIO_DIR"), QDir::currentPath());
    return env;
}

// An exporter on a free loopback port; stopped by its PID when the test ends.
class Exporter
{
public:
    explicit Exporter(const QStringList &extra = {}, const QString &program = SNAPSHOT_FILE)
    {
        m_process.setProcessEnvironment(scenarioEnvironment());
        m_process.start(program,
                        QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} +
                            extra);
        static const QRegularExpression serving(QStringLiteral("127\\.0\\.0\\.1:(\\d+)/metrics"));
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000 && m_port == 0 &&
               m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(100);
            m_err += m_process.readAllStandardError();
            const auto match = serving.match(QString::fromUtf8(m_err));
            if (match.hasMatch())
                m_port = match.captured(1).toUShort();
        }
    }
    ~Exporter()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    quint16 port() const { return m_port; }
    // SIGTERM; the exit code, or -1 when it did not end cleanly within 10 seconds.
    int terminate()
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(10000) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }
    QByteArray err() { return m_err + m_process.readAllStandardError(); }

private:
    QProcess m_process;
    QByteArray m_err;
    quint16 m_port = 0;
};

struct Answer {
    int status = 0;
    QByteArray body;
};

Answer parseAnswer(const QByteArray &raw)
{
    Answer a;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    const QList<QByteArray> first = raw.left(raw.indexOf("\r\n")).split(' ');
    if (end < 0 || first.size() < 2)
        return a;
    a.status = first.at(1).toInt();
    a.body = raw.mid(end + 4);
    static const QRegularExpression length(QStringLiteral("(?i)\r\ncontent-length: *(\\d+)"));
    const auto m = length.match(QString::fromLatin1(raw.left(end + 2)));
    if (m.hasMatch() && m.captured(1).toLongLong() != a.body.size())
        a.status = -1; // cut short
    return a;
}

// Sends `request` on each of `count` connections at once and collects every answer; each
// exchange ends when the server closes, all within 30 seconds.
QList<Answer> exchange(quint16 port, const QByteArray &request, int count = 1)
{
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < count; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    for (auto &s : sockets)
        if (s->waitForConnected(5000))
            s->write(request);
    QList<QByteArray> raw(count);
    QElapsedTimer waited;
    waited.start();
    for (bool open = true; open && waited.elapsed() < 30000;) {
        QTest::qWait(10);
        open = false;
        for (int i = 0; i < count; ++i) {
            raw[i] += sockets[size_t(i)]->readAll();
            open = open || sockets[size_t(i)]->state() != QAbstractSocket::UnconnectedState;
        }
    }
    QList<Answer> answers;
    for (const QByteArray &r : raw)
        answers << parseAnswer(r);
    return answers;
}

QByteArray get(const QByteArray &path)
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// The value of the first sample of `name`, whatever its labels; -1 when there is none.
double sample(const QByteArray &body, const QByteArray &name)
{
    for (const QByteArray &line : body.split('\n'))
        if (line.startsWith(name + '{') || line.startsWith(name + ' '))
            return line.mid(line.lastIndexOf(' ') + 1).toDouble();
    return -1;
}

const QByteArray billingScenario = R"({
  "broker": {"num_worker_act": 1},
  "workers": [{"repeat": 1000, "worker_id": "{n}", "worker_status": 2, "call_sum": "{n}"}],
  "services": [
    {"server_class": "billing", "server_name": "-billing", "service": "payments", "short_act": 7155, "server_act": 0},
    {"server_class": "stock", "server_name": "LEDGER", "service": "count", "short_act": 20, "server_act": 1}
  ]
})";

} // namespace

class TestMonitoring : public QObject
{
    Q_OBJECT
private slots:
    void check_exitCodeAndStatusLine_data();
    void check_exitCodeAndStatusLine();
    void listen_concurrentScrapesShareRoundsThatNeverOverlap();
    void listen_answersPathsAndMethods_data();
    void listen_answersPathsAndMethods();
    void listen_minIntervalServesLastRound_data();
    void listen_minIntervalServesLastRound();
    void listen_failedRoundServesUpZero();
    void listen_slowClientsStarveNoScrapeNorTheStop();
    void listen_usageErrors_data();
    void listen_usageErrors();
    void probe_answersEachTargetLabelledOrSaysWhy_data();
    void probe_answersEachTargetLabelledOrSaysWhy();
};

void TestMonitoring::check_exitCodeAndStatusLine_data()
{
    QTest::addColumn<QByteArray>("scenario"); // empty: no library beside the program
    QTest::addColumn<QByteArray>("rules");    // the rules file's "rules" list
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line"); // the status line up to " | "
    QTest::addColumn<QString>("perf"); // a part of the performance data

    const QByteArray backlog =
        R"({"name": "backlog", "kind": "service", "field": "short_act", "comparison": ">", "value": 1000, "match": "billing/*", "severity": "critical"})";
    const QByteArray busy =
        R"({"kind": "service", "field": "short_act", "comparison": ">", "value": 10, "severity": "warning"})";
    const QByteArray noWorker =
        R"({"kind": "broker", "field": "num_worker_act", "comparison": "<", "value": 2, "severity": "warning"})";
    const QByteArray typo =
        R"({"name": "typo", "kind": "service", "field": "short_ac", "comparison": ">", "value": 1, "severity": "critical"})";
    const QByteArray rate =
        R"({"kind": "worker", "field": "call_sum", "rate": true, "comparison": ">", "value": 1, "severity": "critical"})";
    QByteArray failing = billingScenario;
    failing.insert(failing.lastIndexOf('}'),
                   R"(, "script": {"services": {"every_call": {"header": {"error_code": 7}}}})");

    QTest::newRow("OK: nothing breached")
        << billingScenario
        << QByteArray(
               R"([{"kind": "service", "field": "short_act", "comparison": ">=", "value": 7156, "severity": "critical"}])")
        << QStringList() << 0 << "MORVAIN OK - no rule breached (1 rules, 5 kinds)"
        << "'service_objects'=2;;;0 'client_server_objects'=0;;;0";
    QTest::newRow("OK: match leaves the backlog out")
        << billingScenario
        << QByteArray(
               R"([{"kind": "service", "field": "short_act", "comparison": ">", "value": 1000, "match": "stock/*", "severity": "critical"}])")
        << QStringList() << 0 << "MORVAIN OK - no rule breached (1 rules, 5 kinds)"
        << "'service_objects'=2;;;0";
    QTest::newRow("OK: no services, a broker message kept off standard error")
        << QByteArray("{}") << "[" + backlog + "]" << QStringList() << 0
        << "MORVAIN OK - no rule breached (1 rules, 5 kinds)"
        << "'service_objects'=0;;;0";
    QTest::newRow("WARNING: each object once, broker without key")
        << billingScenario << "[" + busy + "," + noWorker + "]" << QStringList() << 1
        << "MORVAIN WARNING - 3 breached: broker num_worker_act 1 < 2, service "
           "billing/-billing/payments short_act 7155 > 10, service stock/LEDGER/count short_act "
           "20 > 10"
        << "'broker num_worker_act'=1;2:";
    QTest::newRow("CRITICAL over WARNING")
        << billingScenario << "[" + busy + "," + backlog + "]" << QStringList() << 2
        << "MORVAIN CRITICAL - 3 breached: service billing/-billing/payments short_act 7155 > "
           "10, service billing/-billing/payments short_act 7155 > 1000, service "
           "stock/LEDGER/count short_act 20 > 10"
        << "'service billing/-billing/payments short_act'=7155;;~:1000";
    QTest::newRow("OK: a rate needs two rounds")
        << billingScenario << "[" + rate + "]" << QStringList() << 0
        << "MORVAIN OK - no rule breached (1 rules, 5 kinds); 1 rate rules not checked (one "
           "round, no rate)"
        << "";
    QTest::newRow("OK, and a rule on what this broker does not give says so")
        << billingScenario
        << QByteArray(
               R"([{"kind": "service", "field": "num_errors", "comparison": ">", "value": 0, "severity": "critical"}])")
        << QStringList() << 0
        << "MORVAIN OK - no rule breached (1 rules, 5 kinds); not checked: num_errors not given "
           "by this broker"
        << "";
    QTest::newRow("UNKNOWN: refused rule")
        << billingScenario << "[" + typo + "," + busy + "]" << QStringList() << 3
        << "MORVAIN UNKNOWN - rule 1 (\"typo\") refused: unknown field 'short_ac' for kind "
           "service (a number field is needed); 2 breached: service billing/-billing/payments "
           "short_act 7155 > 10, service stock/LEDGER/count short_act 20 > 10"
        << "";
    QTest::newRow("CRITICAL over UNKNOWN")
        << billingScenario << "[" + typo + "," + backlog + "]" << QStringList() << 2
        << "MORVAIN CRITICAL - rule 1 (\"typo\") refused: unknown field 'short_ac' for kind "
           "service (a number field is needed); 1 breached: service billing/-billing/payments "
           "short_act 7155 > 1000"
        << "";
    QByteArray cut = billingScenario;
    cut.insert(
        cut.lastIndexOf('}'),
        R"(, "script": {"services": {"every_call": {"header": {"total_num_objects": 1500}}}})");
    QTest::newRow("CRITICAL, and a cut list says what was judged")
        << cut << "[" + backlog + "]" << QStringList() << 2
        << "MORVAIN CRITICAL - 1 breached: service billing/-billing/payments short_act 7155 > "
           "1000; service 2 of 1500 judged"
        << "";
    QTest::newRow("UNKNOWN: a failed query")
        << failing << "[" + backlog + "]" << QStringList() << 3
        << "MORVAIN UNKNOWN - service query failed (error_code 7); no rule breached (1 rules, 5 "
           "kinds)"
        << "'service_objects'=U";
    QTest::newRow("UNKNOWN: rules file not JSON")
        << billingScenario << QByteArray("[") << QStringList() << 3
        << "MORVAIN UNKNOWN - 'rules.json' is not JSON at offset 12: "
        << "";
    QTest::newRow("UNKNOWN: rules file a FIFO, never waited on")
        << billingScenario << QByteArray("<fifo>") << QStringList() << 3
        << "MORVAIN UNKNOWN - Cannot open file for reading at 'rules.json': Not a regular file."
        << "";
    QTest::newRow("UNKNOWN: rules file too large")
        << billingScenario << QByteArray("<5 MiB>") << QStringList() << 3
        << "MORVAIN UNKNOWN - Cannot open file for reading at 'rules.json': Larger than 4 MiB."
        << "";
    QTest::newRow("UNKNOWN: usage")
        << billingScenario << "[" + busy + "]" << QStringList{QStringLiteral("--watch=5")} << 3
        << "MORVAIN UNKNOWN - --check prints a status line: no --format, --output, --watch or "
           "--listen with it. Try 'morvain-snapshot --help'."
        << "";
    QTest::newRow("default rules file: ~/.config/morvain")
        << billingScenario << "[" + backlog + "]" << QStringList{QStringLiteral("<default>")} << 2
        << "MORVAIN CRITICAL - 1 breached"
        << "";
    QTest::newRow("UNKNOWN: no library")
        << QByteArray() << "[" + busy + "]" << QStringList() << 3
        << "MORVAIN UNKNOWN - Error no. 53: tarnvel was not found beside the program."
        << "";
}

void TestMonitoring::check_exitCodeAndStatusLine()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QByteArray, rules);
    QFETCH(QStringList, extra);
    QFETCH(int, exitCode);
    QFETCH(QString, line);
    QFETCH(QString, perf);

    TempWorkdir dir;
    writeConfig("billing");
    QString program = SNAPSHOT_FILE;
    if (scenario.isEmpty()) {
        program = dir.file(QStringLiteral("morvain-snapshot"));
        QVERIFY(QFile::copy(SNAPSHOT_FILE, program));
        QVERIFY(QFile::setPermissions(program, QFile::permissions(SNAPSHOT_FILE)));
    } else {
        writeFile(QStringLiteral("billing.json"), scenario);
    }
    QStringList args = {QStringLiteral("--check"), QStringLiteral("--thresholds"),
                        QStringLiteral("rules.json")};
    QString rulesFile = QStringLiteral("rules.json");
    QProcessEnvironment env = scenarioEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
    if (extra == QStringList{QStringLiteral("<default>")}) {
        QVERIFY(QDir().mkpath(QStringLiteral("config/morvain")));
        rulesFile = QStringLiteral("config/morvain/thresholds.json");
        args = QStringList{QStringLiteral("--check")};
        extra.clear();
    }
    if (rules == "<fifo>")
        QCOMPARE(::mkfifo(QFile::encodeName(rulesFile).constData(), 0600), 0);
    else if (rules == "<5 MiB>")
        writeFile(rulesFile, "{\"rules\": []}" + QByteArray(5 << 20, ' '));
    else
        writeFile(rulesFile, "{\"rules\": " + rules + "}");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args + extra);
    QVERIFY(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QCOMPARE(p.exitCode(), exitCode);
    QCOMPARE(out.count(u'\n'), 1);
    QCOMPARE(p.readAllStandardError(), QByteArray());
    const QString status = out.section(QStringLiteral(" | "), 0, 0).trimmed();
    QVERIFY2(status.startsWith(line), qPrintable(out));
    QVERIFY2(out.section(QStringLiteral(" | "), 1).contains(perf), qPrintable(out));
}

void TestMonitoring::listen_concurrentScrapesShareRoundsThatNeverOverlap()
{
    TempWorkdir dir;
    writeConfig("billing");
    writeFile(QStringLiteral("billing.json"), billingScenario);
    Exporter exporter;
    QVERIFY2(exporter.port() != 0, exporter.err().constData());

    const QList<Answer> answers = exchange(exporter.port(), get("/metrics"), 100);
    QMap<double, double> rounds; // start -> duration
    for (const Answer &a : answers) {
        QCOMPARE(a.status, 200);
        QVERIFY(a.body.contains(
            "morvain_worker_call_sum{broker_id=\"billing\",worker_id=\"1000\"} 1000\n"));
        QVERIFY(a.body.endsWith('\n'));
        rounds.insert(sample(a.body, "morvain_round_timestamp_seconds"),
                      sample(a.body, "morvain_round_duration_seconds"));
    }
    // Scrapes during a round share it: far fewer rounds than scrapes ran.
    const Answer after = exchange(exporter.port(), get("/metrics")).constFirst();
    QVERIFY2(sample(after.body, "morvain_rounds_total") <= 50,
             qPrintable(QString::number(sample(after.body, "morvain_rounds_total"))));
    // A second exporter on the same port fails instead of sharing it.
    QProcess second;
    second.start(SNAPSHOT_FILE, {"--listen", "127.0.0.1:" + QString::number(exporter.port())});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 5);
    double end = 0;
    for (auto it = rounds.cbegin(); it != rounds.cend(); ++it) {
        QVERIFY2(it.key() + 0.001 >= end, "a round began before the one before it ended");
        end = it.key() + it.value();
    }
    QCOMPARE(exporter.terminate(), 0);
}

void TestMonitoring::listen_answersPathsAndMethods_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("metrics") << get("/metrics") << 200
                             << QByteArray(
                                    "\nmorvain_up{broker_id=\"\",kind=\"conversation\"} 1\n");
    QTest::newRow("index links metrics") << get("/") << 200 << QByteArray("href=\"/metrics\"");
    QTest::newRow("other path") << get("/metrics/x") << 404 << QByteArray();
    QTest::newRow("POST metrics")
        << QByteArray("POST /metrics HTTP/1.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        << 405 << QByteArray();
    QTest::newRow("DELETE index") << QByteArray("DELETE / HTTP/1.1\r\nConnection: close\r\n\r\n")
                                  << 405 << QByteArray();
    QTest::newRow("malformed") << QByteArray("\x01\x02 nonsense\r\n\r\n") << 400 << QByteArray();
    QTest::newRow("no version") << QByteArray("GET /metrics\r\n\r\n") << 400 << QByteArray();
}

void TestMonitoring::listen_answersPathsAndMethods()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    TempWorkdir dir;
    Exporter exporter; // the demo broker
    QVERIFY2(exporter.port() != 0, exporter.err().constData());
    const Answer a = exchange(exporter.port(), request).constFirst();
    QCOMPARE(a.status, status);
    QVERIFY2(a.body.contains(body), a.body.left(200).constData());
    // Whatever came before, the exporter goes on serving.
    QCOMPARE(exchange(exporter.port(), get("/metrics")).constFirst().status, 200);
    QCOMPARE(exporter.terminate(), 0);
}

void TestMonitoring::listen_minIntervalServesLastRound_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("waitMs"); // between the two scrapes
    QTest::addColumn<bool>("sameRound");
    QTest::newRow("every scrape a round") << QStringList() << 20 << false;
    QTest::newRow("within the interval: the last round")
        << QStringList{QStringLiteral("--min-interval"), QStringLiteral("60")} << 20 << true;
    QTest::newRow("rounds of their own: a scrape starts none")
        << QStringList{QStringLiteral("--every"), QStringLiteral("60")} << 20 << true;
    QTest::newRow("rounds of their own: a new one meanwhile")
        << QStringList{QStringLiteral("--every"), QStringLiteral("1")} << 2500 << false;
}

void TestMonitoring::listen_minIntervalServesLastRound()
{
    QFETCH(QStringList, extra);
    QFETCH(int, waitMs);
    QFETCH(bool, sameRound);
    TempWorkdir dir;
    Exporter exporter(extra);
    QVERIFY2(exporter.port() != 0, exporter.err().constData());
    const QByteArray first = exchange(exporter.port(), get("/metrics")).constFirst().body;
    QTest::qWait(waitMs);
    const QByteArray second = exchange(exporter.port(), get("/metrics")).constFirst().body;
    QVERIFY(sample(first, "morvain_round_timestamp_seconds") > 0);
    QCOMPARE(sample(first, "morvain_round_timestamp_seconds") ==
                 sample(second, "morvain_round_timestamp_seconds"),
             sameRound);
    QCOMPARE(exporter.terminate(), 0);
}

void TestMonitoring::listen_failedRoundServesUpZero()
{
    TempWorkdir dir;
    writeConfig("http://u:secretpw@127.0.0.1:1"); // no document shows the password
    // The program alone in a folder: tarnvel cannot be found, every round fails.
    const QString program = dir.file(QStringLiteral("morvain-snapshot"));
    QVERIFY(QFile::copy(SNAPSHOT_FILE, program));
    QVERIFY(QFile::setPermissions(program, QFile::permissions(SNAPSHOT_FILE)));
    Exporter exporter({QStringLiteral("--kind"), QStringLiteral("broker,service")}, program);
    QVERIFY2(exporter.port() != 0, exporter.err().constData());
    const Answer a = exchange(exporter.port(), get("/metrics")).constFirst();
    QCOMPARE(a.status, 200);
    QVERIFY2(a.body.startsWith("# HELP morvain_up "), a.body.constData());
    QVERIFY(a.body.contains(
        "\nmorvain_up{broker_id=\"http://u:***@127.0.0.1:1\",kind=\"broker\"} "
        "0\nmorvain_up{broker_id=\"http://u:***@127.0.0.1:1\",kind=\"service\"} 0\n"));
    QVERIFY(!a.body.contains("secretpw"));
    QVERIFY(sample(a.body, "morvain_round_duration_seconds") >= 0);
    const QByteArray err = exporter.err();
    QVERIFY(err.contains("Error no. 53") && !err.contains("secretpw"));
    QCOMPARE(exporter.terminate(), 0);
}

// Fifty connections that send a header byte now and then hold no worker: a scrape is
// answered meanwhile, and SIGTERM ends the exporter whatever they do.
void TestMonitoring::listen_slowClientsStarveNoScrapeNorTheStop()
{
    TempWorkdir dir;
    writeFile(QStringLiteral("billing.json"), billingScenario);
    writeConfig("billing");
    Exporter exporter;
    QVERIFY2(exporter.port() != 0, exporter.err().constData());
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < 50; ++i) {
        slow.push_back(std::make_unique<QTcpSocket>());
        slow.back()->connectToHost(QHostAddress::LocalHost, exporter.port());
        QVERIFY(slow.back()->waitForConnected(5000));
        slow.back()->write("G");
        slow.back()->flush();
    }
    QTest::qWait(1000);
    for (auto &s : slow)
        s->write("E");
    QElapsedTimer took;
    took.start();
    const Answer a = exchange(exporter.port(), get("/metrics")).constFirst();
    qInfo("a scrape beside 50 slow connections: %lld ms", took.elapsed());
    QCOMPARE(a.status, 200);
    QVERIFY(a.body.contains("morvain_up"));
    for (auto &s : slow)
        s->write("T");
    took.restart();
    QCOMPARE(exporter.terminate(), 0); // within 10 s, or -1
    qInfo("SIGTERM to exit beside 50 slow connections: %lld ms", took.elapsed());
}

void TestMonitoring::listen_usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("port too big") << QStringList{"--listen", "70000"}
                                  << "--listen takes ADDRESS:PORT with a port from 0 to 65535.";
    QTest::newRow("host name") << QStringList{"--listen", "broker.example:9477"}
                               << "--listen: 'broker.example' is not an IP address.";
    QTest::newRow("with watch") << QStringList{"--listen", ":0", "--watch", "5"}
                                << "--listen serves its rounds: no --watch or --output with it.";
    QTest::newRow("JSON") << QStringList{"--listen", ":0", "--format", "json"}
                          << "--listen serves Prometheus text only.";
    QTest::newRow("min interval alone")
        << QStringList{"--min-interval", "5"} << "--min-interval goes with --listen.";
    QTest::newRow("every alone") << QStringList{"--every", "5"} << "--every goes with --listen.";
    QTest::newRow("every 0") << QStringList{"--listen", ":0", "--every", "0"}
                             << "--every takes whole seconds from 1 to 86400.";
    QTest::newRow("every with min interval")
        << QStringList{"--listen", ":0", "--every", "5", "--min-interval", "5"}
        << "--every runs the rounds itself: no --min-interval with it.";
}

void TestMonitoring::listen_usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    TempWorkdir dir;
    QProcess p;
    p.start(SNAPSHOT_FILE, args);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()).section(u'\n', 0, 0), message);
}

void TestMonitoring::probe_answersEachTargetLabelledOrSaysWhy_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("targets"); // --targets given
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("a scenario")
        << QByteArray("/probe?target=billing") << true << 200
        << QByteArray(
               "\nmorvain_up{target=\"billing\",broker_id=\"billing\",kind=\"service\"} 1\n");
    QTest::newRow("a failing scenario: up 0")
        << QByteArray("/probe?target=failing") << true << 200
        << QByteArray("morvain_up{target=\"failing\",broker_id=\"failing\",kind=\"service\"} 0\n");
    QTest::newRow("unknown target") << QByteArray("/probe?target=nosuch") << true << 404
                                    << QByteArray("Unknown target 'nosuch'");
    QTest::newRow("an address is no target")
        << QByteArray("/probe?target=http%3A%2F%2F127.0.0.1%3A9") << true << 400
        << QByteArray("never an address");
    QTest::newRow("a path is no target")
        << QByteArray("/probe?target=..%2Fetc") << true << 400 << QByteArray("never an address");
    QTest::newRow("no target") << QByteArray("/probe") << true << 400 << QByteArray("No target");
    QTest::newRow("no --targets: no probes")
        << QByteArray("/probe?target=billing") << false << 404 << QByteArray();
}

void TestMonitoring::probe_answersEachTargetLabelledOrSaysWhy()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, targets);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    TempWorkdir dir;
    writeFile(QStringLiteral("billing.json"), billingScenario);
    QByteArray failing = billingScenario;
    failing.insert(failing.lastIndexOf('}'),
                   R"(, "script": {"services": {"every_call": {"header": {"error_code": 7}}}})");
    writeFile(QStringLiteral("failing.json"), failing);
    Exporter exporter(targets ? QStringList{QStringLiteral("--targets")} : QStringList());
    QVERIFY2(exporter.port() != 0, exporter.err().constData());
    const Answer a = exchange(exporter.port(), get(path)).constFirst();
    QCOMPARE(a.status, status);
    QVERIFY2(a.body.contains(body), a.body.left(300).constData());
    // Every sample carries the target; a refused probe is counted, never shown as data.
    const Answer metrics = exchange(exporter.port(), get("/metrics")).constFirst();
    if (status == 200) {
        for (const QByteArray &line : a.body.split('\n'))
            QVERIFY2(line.isEmpty() || line.startsWith('#') || line.contains("{target=\""),
                     line.constData());
        QVERIFY(metrics.body.contains("morvain_probe_rounds_total{target=\"" +
                                      path.mid(path.indexOf('=') + 1) + "\"} 1\n"));
    } else if (targets) {
        QVERIFY(!a.body.contains("morvain_up"));
        QVERIFY(metrics.body.contains("\nmorvain_probe_refused_total 1\n"));
    }
    QCOMPARE(exporter.terminate(), 0);
}

QTEST_GUILESS_MAIN(TestMonitoring)
#include "tst_monitoring.moc"
