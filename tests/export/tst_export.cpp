// The export documents, read from a model a test fills in.
#include "csv_document.h"
#include "document_readers.h"
#include "fake_model.h"
#include "json_document.h"
#include "prometheus_document.h"
#include "snapshot_report.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace morvain;
using morvain::test::FakeModel;

using Rows = QList<std::tuple<QString, int, QString, int>>;
Q_DECLARE_METATYPE(Rows)

class TestExport : public QObject
{
    Q_OBJECT
private slots:
    void csv_quotesAndTrims_data();
    void csv_quotesAndTrims();
    void json_escapesTexts_data();
    void json_escapesTexts();
    void json_readingsFollowEachNumber();
    void prometheus_labelsEveryObjectOnce_data();
    void prometheus_labelsEveryObjectOnce();
    void specialByte_readsBackFromEveryWriter_data();
    void specialByte_readsBackFromEveryWriter();
    void brokerId_masksThePassword_data();
    void brokerId_masksThePassword();
};

namespace
{
SnapshotReport reportOf(const FakeModel &model)
{
    SnapshotReport report;
    report.brokerId = QStringLiteral("  B\\1  ");
    report.time = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    report.kinds = {{&model, QStringLiteral("Ok"), {}}};
    return report;
}
} // namespace

void TestExport::csv_quotesAndTrims_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray head = "user_id,status,status_word,num_calls\r\n";
    QTest::newRow("no objects") << Rows{} << head;
    QTest::newRow("plain, blanks trimmed")
        << Rows{{"  ALICE   ", 2, "Waiting", 7}, {"BOB", 9, "", 0}}
        << head + "ALICE,2,Waiting,7\r\nBOB,9,,0\r\n";
    QTest::newRow("comma") << Rows{{"A,B", 1, "Busy", 1}} << head + "\"A,B\",1,Busy,1\r\n";
    QTest::newRow("quote doubled")
        << Rows{{"say \"hi\"", 1, "", 1}} << head + "\"say \"\"hi\"\"\",1,,1\r\n";
    QTest::newRow("line ends") << Rows{{"a\r\nb", 1, "", 1}} << head + "\"a\r\nb\",1,,1\r\n";
    QTest::newRow("zero byte ends the text")
        << Rows{{QString(" A") + QChar(0) + "B ", 1, "", 1}} << head + "A,1,,1\r\n";
    QTest::newRow("latin-1 as utf-8")
        << Rows{{QString::fromLatin1("M\xfcller"), 1, "", 1}} << head + "M\xc3\xbcller,1,,1\r\n";
}

void TestExport::csv_quotesAndTrims()
{
    QFETCH(Rows, rows);
    QFETCH(QByteArray, expected);
    FakeModel model;
    model.fillSample(rows);
    QCOMPARE(csv::document(model), expected);
}

void TestExport::json_escapesTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("trimmed");
    QTest::newRow("blanks kept raw")
        << QString(" A ") << QByteArray(R"("raw": " A ")") << QByteArray(R"("trimmed": "A")");
    QTest::newRow("quote, backslash") << QString("a\"b\\") << QByteArray(R"("raw": "a\"b\\")")
                                      << QByteArray(R"("trimmed": "a\"b\\")");
    QTest::newRow("zero byte ends the trimmed text")
        << QString("A\t") + QChar(0) + "B" << QByteArray(R"("raw": "A\u0009\u0000B")")
        << QByteArray(R"("trimmed": "A\u0009")");
    QTest::newRow("latin-1") << QString::fromLatin1("\xe9") << QByteArray("\"raw\": \"\xc3\xa9\"")
                             << QByteArray("\"trimmed\": \"\xc3\xa9\"");
    QTest::newRow("escape, then a plain end")
        << QString("a\"bcdefghij") << QByteArray(R"("raw": "a\"bcdefghij")")
        << QByteArray(R"("trimmed": "a\"bcdefghij")");
    QTest::newRow("escapes after eight plain bytes")
        << QString::fromLatin1("12345678\"\x01\xe9 ")
        << QByteArray("\"raw\": \"12345678\\\"\\u0001\xc3\xa9 \"")
        << QByteArray("\"trimmed\": \"12345678\\\"\\u0001\xc3\xa9\"");
}

void TestExport::json_escapesTexts()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, trimmed);
    FakeModel model;
    model.fillSample({{text, 5, "Waiting", 3}});
    const QByteArray doc = json::document(reportOf(model));
    QVERIFY2(doc.contains(raw), doc.constData());
    QVERIFY(doc.contains(trimmed));
    QVERIFY(doc.contains(R"("broker_id": "B\\1")"));
    QByteArray compact = doc;
    compact.replace(' ', "").replace('\n', "");
    QVERIFY(compact.contains(R"("status":{"value":5,"word":"Waiting"},"num_calls":3})"));
}

// The writer keeps a field's last reading: an object between two with a reading has none.
void TestExport::json_readingsFollowEachNumber()
{
    FakeModel::setReading(4242, QStringLiteral("many"));
    FakeModel model;
    model.fillSample({{"A", 1, "", 4242}, {"B", 1, "", 5}, {"C", 1, "", 4242}});
    QByteArray doc = json::document(reportOf(model));
    doc.replace(' ', "");
    for (const char *object :
         {R"({"user_id":{"raw":"A","trimmed":"A"})", R"({"user_id":{"raw":"C","trimmed":"C"})"}) {
        const qsizetype at = doc.indexOf(object);
        QVERIFY2(at >= 0, object);
        QVERIFY2(
            doc.mid(at, doc.indexOf('\n', at) - at).contains(R"("readings":{"num_calls":"many"}})"),
            object);
    }
    const qsizetype b = doc.indexOf(R"({"user_id":{"raw":"B")");
    QVERIFY(b >= 0);
    QVERIFY(!doc.mid(b, doc.indexOf('\n', b) - b).contains("readings"));
}

void TestExport::prometheus_labelsEveryObjectOnce_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QByteArrayList>("samples");
    QTest::newRow("escaped label values")
        << Rows{{" a\"b\\c\nd ", 5, "Wait", 3}}
        << QByteArrayList{
               R"(morvain_worker_num_calls{broker_id="B\\1",user_id="a\"b\\c\nd"} 3)",
               R"(morvain_worker_status{broker_id="B\\1",user_id="a\"b\\c\nd",word="Wait"} 5)"};
    QTest::newRow("repeat gets its slot")
        << Rows{{"U", 1, "", 1}, {"V", 1, "", 2}, {"U", 1, "", 3}}
        << QByteArrayList{R"(morvain_worker_num_calls{broker_id="B\\1",user_id="U"} 1)",
                          R"(morvain_worker_num_calls{broker_id="B\\1",user_id="V"} 2)",
                          R"(morvain_worker_num_calls{broker_id="B\\1",user_id="U",slot="3"} 3)"};
}

void TestExport::prometheus_labelsEveryObjectOnce()
{
    QFETCH(Rows, rows);
    QFETCH(QByteArrayList, samples);
    FakeModel model;
    model.fillSample(rows);
    const QByteArray doc = prometheus::document(reportOf(model));
    for (const QByteArray &sample : samples)
        QVERIFY2(doc.contains(sample + '\n'), doc.constData());
    QVERIFY(doc.contains("# TYPE morvain_worker_num_calls counter\n"));
    QVERIFY(doc.contains("# TYPE morvain_worker_status gauge\n"));
    QVERIFY(doc.contains(QByteArray("morvain_worker_stored_objects{broker_id=\"B\\\\1\"} ") +
                         QByteArray::number(rows.size()) + '\n'));
}

// The text as lists show it: up to its first zero byte, blanks off both ends.
QByteArray visible(QByteArray text)
{
    if (const qsizetype zero = text.indexOf('\0'); zero >= 0)
        text.truncate(zero);
    while (text.startsWith(' '))
        text.remove(0, 1);
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

std::string utf8(const QByteArray &latin1)
{
    return QString::fromLatin1(latin1).toStdString();
}

void TestExport::specialByte_readsBackFromEveryWriter_data()
{
    QTest::addColumn<int>("byte");
    QList<int> bytes = {'"', '\\', 0, 0x7f};
    for (int b = 0x01; b <= 0x1f; ++b)
        bytes << b;
    for (int b = 0x80; b <= 0xff; ++b)
        bytes << b;
    for (const int b : bytes)
        QTest::addRow("0x%02x", b) << b;
}

// The byte at each position 0 to 40 of a 48-byte text (letters, then blanks), through
// each writer, read back by a parser of the format's own: the text must come back whole.
void TestExport::specialByte_readsBackFromEveryWriter()
{
    QFETCH(int, byte);
    constexpr int width = 48;
    QList<QByteArray> texts;
    for (int at = 0; at <= 40; ++at) {
        QByteArray text;
        for (int i = 0; i < 44; ++i)
            text += char('a' + i % 26);
        text[at] = char(byte);
        texts << text.leftJustified(width, ' ');
    }
    FakeModel model;
    model.fillTexts(texts, width);
    const SnapshotReport report = reportOf(model);
    nlohmann::json json;
    std::vector<std::vector<std::string>> csv;
    test::Exposition prom;
    try {
        json = nlohmann::json::parse(json::document(report).toStdString());
        csv = test::readCsv(csv::document(model).toStdString());
        prom = test::readPrometheus(prometheus::document(report).toStdString());
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    const nlohmann::json &objects = json["kinds"][0]["objects"];
    const std::vector<test::Sample> samples = prom.named("morvain_worker_num_calls");
    QCOMPARE(objects.size(), std::size_t(41));
    QCOMPARE(csv.size(), std::size_t(42));
    QCOMPARE(samples.size(), std::size_t(41));
    for (int at = 0; at <= 40; ++at) {
        const std::string raw = utf8(texts.at(at));
        const std::string shown = utf8(visible(texts.at(at)));
        const auto at_ = [&](const char *writer) {
            return qPrintable(QStringLiteral("%1, position %2").arg(writer).arg(at));
        };
        QVERIFY2(objects[at]["user_id"]["raw"] == raw, at_("JSON raw"));
        QVERIFY2(objects[at]["user_id"]["trimmed"] == shown, at_("JSON trimmed"));
        QVERIFY2(csv[std::size_t(at) + 1][0] == shown, at_("CSV"));
        QVERIFY2(samples[std::size_t(at)].labels.at("user_id") == shown, at_("Prometheus"));
    }
}

void TestExport::brokerId_masksThePassword_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("shown");
    QTest::newRow("user and password") << "http://u:pw@host:15672  "
                                       << "http://u:***@host:15672  ";
    QTest::newRow("https, upper case") << "HTTPS://u:pw@h"
                                       << "HTTPS://u:***@h";
    QTest::newRow("@ and / in the password") << "http://u:p@/w@h:1"
                                             << "http://u:***@h:1";
    QTest::newRow("user alone") << "http://monitor@127.0.0.1:15672"
                                << "http://monitor@127.0.0.1:15672";
    QTest::newRow("no user") << "http://127.0.0.1:15672"
                             << "http://127.0.0.1:15672";
    QTest::newRow("leading blanks, as the library skips them") << "  http://u:pw@h"
                                                               << "  http://u:***@h";
    QTest::newRow("nats, user and password") << "nats://u:pw@127.0.0.1:4222"
                                             << "nats://u:***@127.0.0.1:4222";
    QTest::newRow("nats, a token alone") << "tls://s3cr3t@h:4222"
                                         << "tls://***@h:4222";
    QTest::newRow("a scenario name") << "u:pw@basic"
                                     << "u:pw@basic";
}

void TestExport::brokerId_masksThePassword()
{
    QFETCH(QString, id);
    QFETCH(QString, shown);
    FakeModel model;
    model.fillSample({{"U", 1, "", 1}});
    SnapshotReport report = reportOf(model);
    report.brokerId = id;
    const QByteArray json = json::document(report);
    const QByteArray prom = prometheus::document(report);
    QVERIFY2(json.contains("\"broker_id_raw\": \"" + shown.toUtf8() + '"'), json.constData());
    QVERIFY2(prom.contains("broker_id=\"" + shown.trimmed().toUtf8() + '"'), prom.constData());
}

QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
