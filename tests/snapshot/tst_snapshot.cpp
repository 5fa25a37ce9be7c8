// morvain-snapshot as its users run it: the program in bin/ (or a copy of it in a rig
// folder) against the stand-in and scenario files, its output read back by independent
// parsers, and its calls compared byte for byte with Morvain's start-up.

#include "main_window/frm_main.h"
#include "output.h"
#include "recording_presenter.h"
#include "tarnvel_binding.h"
#include "temp_workdir.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace morvain;
using namespace morvain::test;

namespace
{

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a morvain-snapshot in the current directory; killed by its PID after 30 seconds.
Run runSnapshot(const QStringList &args, const QString &program = SNAPSHOT_FILE)
{
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = "did not finish";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

void writeConfig(const QByteArray &userId, const QByteArray &brokerId, const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(userId.leftJustified(32, ' ') + brokerId.leftJustified(32, ' ') +
            QByteArray("CLASS").leftJustified(32, ' ') + QByteArray("NAME").leftJustified(32, ' ') +
            QByteArray("SERVICE").leftJustified(32, ' '));
}

QByteArray maskTime(QByteArray out)
{
    static const QRegularExpression time(QStringLiteral("\"time\": \"[^\"]*\""));
    return QString::fromUtf8(out).replace(time, QStringLiteral("\"time\": \"<time>\"")).toUtf8();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll()
                                       : QByteArray("<cannot read " + path.toUtf8() + ">");
}

// The document read back by Python's parsers; returns their summary line, or the reason.
QString check(const QString &mode, const QString &file)
{
    QProcess p;
    p.start(PYTHON3, {CHECKER, mode, file, SCHEMA_FILE});
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        return QStringLiteral("checker did not finish");
    }
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

// A folder with a copy of the program and of tarnvel, and the given client library.
void makeRig(const QString &dir, const QString &clientLibrary)
{
    for (const QString &file :
         {QStringLiteral(SNAPSHOT_FILE), QStringLiteral(TARNVEL_FILE), clientLibrary}) {
        if (file.isEmpty())
            continue;
        const QString copy = dir + '/' + QFileInfo(file).fileName();
        QVERIFY(QFile::copy(file, copy));
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(file)));
    }
}

} // namespace

class TestSnapshot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("OSTRANE_SCENARIO_DIR", SCENARIO_DIR); }
    void output_matchesGoldenAndParses_data();
    void output_matchesGoldenAndParses();
    void failure_exitsWithItsCode_data();
    void failure_exitsWithItsCode();
    void brokerUrl_passwordInNoOutput();
    void output_replacesOnlyARegularFile_data();
    void output_replacesOnlyARegularFile();
    void watch_runsRoundsApartUntilInterrupted_data();
    void watch_runsRoundsApartUntilInterrupted();
    void calls_areMorvainsStartUpByteForByte();
};

struct OutputCase {
    QByteArray brokerId{};
    QStringList args{};
    QString golden{};
    QString mode{};
    QString summary{};
    int exitCode = 0;
    QStringList stderrHas{}; // lines, in order; nothing else
};
Q_DECLARE_METATYPE(OutputCase)

void TestSnapshot::output_matchesGoldenAndParses_data()
{
    QTest::addColumn<OutputCase>("c");

    QTest::newRow("json, every kind") << OutputCase{.brokerId = "basic",
                                                    .golden = "basic.json",
                                                    .mode = "json",
                                                    .summary = "kinds=5 objects=16"};
    QTest::newRow("json, scripted calls and messages")
        << OutputCase{.brokerId = "scripted",
                      .args = {"--kind", "broker,worker", "--kind", "service"},
                      .golden = "scripted.json",
                      .mode = "json",
                      .summary = "kinds=3 objects=7 cut=broker:1/99,service:2/4",
                      .stderrHas = {"service: Broker Message: User does not exist!",
                                    "broker: showing 1 of 99", "service: showing 2 of 4"}};
    QTest::newRow("json, nothing stored")
        << OutputCase{.brokerId = "empty",
                      .golden = "empty.json",
                      .mode = "json",
                      .summary = "kinds=5 objects=5",
                      .stderrHas = {"service: Broker Message: EOC true!!!"}};
    QTest::newRow("csv, users") << OutputCase{
        .brokerId = "basic",
        .args = {"--format", "csv", "--kind", "client_server"},
        .golden = "basic_client_server.csv",
        .mode = "csv",
        .summary = "columns=24 rows=3"};
    QTest::newRow("csv, conversations")
        << OutputCase{.brokerId = "basic",
                      .args = {"--format", "csv", "--kind", "conversation"},
                      .golden = "basic_conversation.csv",
                      .mode = "csv",
                      .summary = "columns=17 rows=3"};
    QTest::newRow("prometheus, every kind") << OutputCase{.brokerId = "basic",
                                                          .args = {"--format", "prometheus"},
                                                          .golden = "basic.prom",
                                                          .mode = "prometheus",
                                                          .summary = "families=64 samples=144"};

    // A failed query is marked, never shown as objects; a cut list says so.
    const QStringList failedCut = {"worker: showing 2 of 1500",
                                   "service: the query failed with error code 5: Service table "
                                   "locked"};
    QTest::newRow("json, a failed and a cut kind")
        << OutputCase{.brokerId = "failed_cut",
                      .golden = "failed_cut.json",
                      .mode = "json",
                      .summary = "kinds=5 objects=11 failed=service cut=worker:2/1500",
                      .exitCode = 6,
                      .stderrHas = failedCut};
    QTest::newRow("prometheus, a failed and a cut kind")
        << OutputCase{.brokerId = "failed_cut",
                      .args = {"--format", "prometheus"},
                      .golden = "failed_cut.prom",
                      .mode = "prometheus",
                      .summary = "families=49 samples=71 failed=service cut=worker:2/1500",
                      .exitCode = 6,
                      .stderrHas = failedCut};
    QTest::newRow("csv, a failed kind: no rows")
        << OutputCase{.brokerId = "failed_cut",
                      .args = {"--format", "csv", "--kind", "service"},
                      .golden = "failed_cut_service.csv",
                      .mode = "csv",
                      .summary = "columns=18 rows=0",
                      .exitCode = 6,
                      .stderrHas = failedCut.mid(1)};
}

void TestSnapshot::output_matchesGoldenAndParses()
{
    QFETCH(OutputCase, c);
    TempWorkdir dir;
    writeConfig("SNAPSHOT", c.brokerId, dir.file("Broker.cfg"));

    // Once to standard output, once to a file: the same document.
    const Run run = runSnapshot(c.args);
    QVERIFY2(run.exitCode == c.exitCode, run.err.constData());
    QByteArray expectedErr;
    for (const QString &line : c.stderrHas)
        expectedErr += "morvain-snapshot: " + line.toUtf8() + '\n';
    QCOMPARE(run.err, expectedErr);
    const Run toFile = runSnapshot(c.args + QStringList{"--output", "out.txt"});
    QCOMPARE(toFile.exitCode, c.exitCode);
    QCOMPARE(maskTime(readFile(dir.file("out.txt"))), maskTime(run.out));

    const QString goldenPath = QStringLiteral(GOLDEN_DIR "/") + c.golden;
    if (qEnvironmentVariableIsSet("MORVAIN_UPDATE_GOLDEN")) {
        QFile f(goldenPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(maskTime(run.out));
    }
    QCOMPARE(maskTime(run.out), readFile(goldenPath));
    QCOMPARE(check(c.mode, dir.file("out.txt")), c.summary);
}

void TestSnapshot::failure_exitsWithItsCode_data()
{
    QTest::addColumn<QString>("clientLibrary"); // "" no rig: the program in bin/
    QTest::addColumn<bool>("withTarnvel");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stderrHas");

    const QString bin = "";
    QTest::newRow("tarnvel missing")
        << "none" << false << QStringList{} << 3 << "Error no. 53: tarnvel was not found";
    QTest::newRow("client library missing")
        << "none" << true << QStringList{} << 3 << "Error no. 48: tarnvel was found but";
    QTest::newRow("table overflow") << bin << true << QStringList{"--config", "many.cfg"} << 4
                                    << "Error no. 9: a reply would be stored beyond";
    QTest::newRow("unknown kind") << bin << true << QStringList{"--kind", "worker,nope"} << 2
                                  << "Unknown kind 'nope'";
    QTest::newRow("csv of two kinds")
        << bin << true << QStringList{"--format", "csv", "--kind", "broker,worker"} << 2
        << "--format csv needs exactly one --kind";
    QTest::newRow("watch of no time")
        << bin << true << QStringList{"--watch", "0"} << 2 << "--watch takes whole seconds";
    QTest::newRow("configuration unreadable")
        << bin << true << QStringList{"--config", "absent.cfg"} << 5
        << "Cannot open file for reading at '";
    QTest::newRow("output unwritable")
        << bin << true << QStringList{"--output", "no-such-folder/out.json"} << 5
        << "no-such-folder/out.json";
}

void TestSnapshot::failure_exitsWithItsCode()
{
    QFETCH(QString, clientLibrary);
    QFETCH(bool, withTarnvel);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, stderrHas);
    TempWorkdir dir;
    writeConfig("SNAPSHOT", "many", dir.file("many.cfg"));
    QString program = SNAPSHOT_FILE;
    if (!clientLibrary.isEmpty()) {
        QVERIFY(QDir(dir.path()).mkdir("rig"));
        makeRig(dir.file("rig"), "");
        if (!withTarnvel)
            QVERIFY(QFile::remove(dir.file("rig/libtarnvel.so")));
        program = dir.file("rig/morvain-snapshot");
    }
    const Run run = runSnapshot(args, program);
    QVERIFY2(run.err.contains(stderrHas.toUtf8()), run.err.constData());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(run.out.isEmpty());
}

void TestSnapshot::brokerUrl_passwordInNoOutput()
{
    TempWorkdir dir;
    // Port 1 on loopback: nothing listens, the stand-in answers "not reachable" at once,
    // a failed query (error code 1) of every kind.
    writeConfig("SNAPSHOT", "http://u:s3cretPW@127.0.0.1:1", dir.file("Broker.cfg"));
    QList<QStringList> runs = {{}, {"--format", "prometheus"}};
    for (const char *kind : {"broker", "worker", "service", "client_server", "conversation"})
        runs.append({"--format", "csv", "--kind", kind});
    for (const QStringList &args : runs) {
        const Run run = runSnapshot(args + QStringList{"--output", "out"});
        QVERIFY2(run.exitCode == 6, run.err.constData());
        const QByteArray all = readFile(dir.file("out")) + run.out + run.err;
        QVERIFY2(!all.contains("s3cretPW"), qPrintable(args.join(' ')));
        if (args.isEmpty()) {
            QVERIFY(all.contains("\"broker_id\": \"http:/"
                                 "/u:***@127.0.0.1:1\""));
            QCOMPARE(check("json", dir.file("out")).left(7), QString("kinds=5"));
        }
        if (args.contains("prometheus"))
            QVERIFY(all.contains("morvain_up{broker_id=\"http:/"
                                 "/u:***@127.0.0.1:1\",kind=\"broker\"} 0"));
    }
}

// What lies at `path`: its file type bits and device number, or 0 when nothing does.
std::pair<mode_t, dev_t> typeAt(const QString &path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {0, 0};
    return {st.st_mode & S_IFMT, st.st_rdev};
}

void TestSnapshot::output_replacesOnlyARegularFile_data()
{
    QTest::addColumn<QString>("make"); // what to put at the output path
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("character device") << "device";
    QTest::newRow("folder") << "folder";
    QTest::newRow("link to a fifo") << "link";
    QTest::newRow("link to a file in another folder") << "file link";
    QTest::newRow("dangling link") << "dangling link";
}

void TestSnapshot::output_replacesOnlyARegularFile()
{
    QFETCH(QString, make);
    TempWorkdir dir;
    writeConfig("SNAPSHOT", "basic", dir.file("Broker.cfg"));
    const QByteArray path = QFile::encodeName(dir.file("out"));
    if (make == "fifo" || make == "link")
        QVERIFY(::mkfifo(path + (make == "link" ? ".fifo" : ""), 0644) == 0);
    const bool link = make.contains("link");
    if (make == "file link") {
        QVERIFY(QDir(dir.path()).mkdir("elsewhere"));
        QFile kept(dir.file("elsewhere/kept"));
        QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("keep") == 4);
    }
    if (link) // a link's target is out.fifo, or the file elsewhere, or nothing at all
        QVERIFY(QFile::link(dir.file(make == "file link" ? "elsewhere/kept" : "out.fifo"),
                            dir.file("out")));
    if (make == "folder")
        QVERIFY(QDir(dir.path()).mkdir("out"));
    // A device of its own, the same as /dev/null: the machine's is never put at risk.
    if (make == "device" && ::mknod(path, S_IFCHR | 0644, ::makedev(1, 3)) != 0) {
        // Without CAP_MKNOD: the refusal alone, which only looks at /dev/null.
        QVERIFY(!snapshot::refusedOutput("/dev/null").isEmpty());
        QCOMPARE(typeAt("/dev/null").first, mode_t(S_IFCHR));
        QSKIP("cannot make a device node here (needs CAP_MKNOD)");
    }
    const auto before = typeAt(dir.file("out"));
    const auto target = typeAt(dir.file("out.fifo"));

    const Run run = runSnapshot({"--kind", "broker", "--output", "out"});
    QCOMPARE(run.exitCode, 5);
    // A link is refused as a link, whatever it points at: it is never followed.
    QVERIFY2(run.err.contains(link ? "/out': a symbolic link" : "/out': not a regular file"),
             run.err.constData());
    QCOMPARE(typeAt(dir.file("out")), before);
    QCOMPARE(typeAt(dir.file("out.fifo")), target);
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden)
                 .size(),
             make == "fifo" || make == "device" || make == "folder" || make == "dangling link"
                 ? 2
                 : 3); // no temporary file left behind
    if (make == "file link") {
        QFile kept(dir.file("elsewhere/kept"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep"));
        QCOMPARE(QDir(dir.file("elsewhere")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

void TestSnapshot::watch_runsRoundsApartUntilInterrupted_data()
{
    QTest::addColumn<QByteArray>("brokerId");
    QTest::addColumn<QString>("kind");
    QTest::newRow("good queries") << QByteArray("basic") << "broker";
    QTest::newRow("a failed query goes on") << QByteArray("failed_cut") << "service";
}

void TestSnapshot::watch_runsRoundsApartUntilInterrupted()
{
    QFETCH(QByteArray, brokerId);
    QFETCH(QString, kind);
    TempWorkdir dir;
    writeConfig("SNAPSHOT", brokerId, dir.file("Broker.cfg"));
    QProcess p;
    p.start(SNAPSHOT_FILE, {"--watch", "1", "--kind", kind});
    QVERIFY(p.waitForStarted(5000));
    QByteArray out;
    QDeadlineTimer deadline(15000);
    while (out.count("\"schema_version\"") < 3 && !deadline.hasExpired() &&
           p.state() == QProcess::Running) {
        p.waitForReadyRead(500);
        out += p.readAllStandardOutput();
    }
    ::kill(pid_t(p.processId()), SIGINT);
    const bool ended = p.waitForFinished(5000);
    if (!ended) {
        p.kill();
        p.waitForFinished(5000);
    }
    out += p.readAllStandardOutput();
    QVERIFY(ended);
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);

    // Whole documents only, each round started at least a second after the last.
    static const QRegularExpression time(QStringLiteral("\"time\": \"([^\"]*)\""));
    QList<QDateTime> starts;
    for (const auto &m : time.globalMatch(QString::fromUtf8(out)))
        starts << QDateTime::fromString(m.captured(1), Qt::ISODateWithMs);
    QVERIFY2(starts.size() >= 3, out.constData());
    QVERIFY(out.endsWith("}\n"));
    for (qsizetype i = 1; i < starts.size(); ++i)
        QVERIFY(starts.at(i - 1).msecsTo(starts.at(i)) >= 1000);
}

void TestSnapshot::calls_areMorvainsStartUpByteForByte()
{
    TempWorkdir dir;
    QVERIFY(QDir(dir.path()).mkdir("rig"));
    makeRig(dir.file("rig"), RECORDING_OSTRANE_FILE);
    writeConfig("ALICE", "recorded", dir.file("Broker.cfg"));

    qputenv("RECORDING_FILE", dir.file("morvain.calls").toLocal8Bit());
    {
        RecordingPresenter boxes;
        TarnvelBinding broker(dir.file("rig"));
        FrmMain w(broker);
        w.Form_Load();
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.texts().join('|')));
    }
    qputenv("RECORDING_FILE", dir.file("snapshot.calls").toLocal8Bit());
    const Run run = runSnapshot({}, dir.file("rig/morvain-snapshot"));
    qunsetenv("RECORDING_FILE");
    QVERIFY2(run.exitCode == 0, run.err.constData());

    const QByteArray morvain = readFile(dir.file("morvain.calls"));
    const QByteArray snapshot = readFile(dir.file("snapshot.calls"));
    // Nine calls: the broker object, then an opening and a closing call per list kind,
    // each with its control block, request, reply and error text.
    QCOMPARE(morvain.size(), 9 * (524 + 220 + 41) + 124 + 2 * (44 + 192 + 308 + 396));
    qsizetype differs = 0;
    while (differs < morvain.size() && differs < snapshot.size() &&
           morvain.at(differs) == snapshot.at(differs))
        ++differs;
    QVERIFY2(differs == morvain.size() && snapshot.size() == morvain.size(),
             qPrintable(QStringLiteral("first difference at byte %1").arg(differs)));
}

QTEST_MAIN(TestSnapshot)
#include "tst_snapshot.moc"
