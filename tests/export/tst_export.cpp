// The export documents, read from a model a test fills in.
#include "csv_document.h"
#include "fake_model.h"
#include "json_document.h"
#include "prometheus_document.h"
#include "snapshot_report.h"

#include <QTest>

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
    void prometheus_labelsEveryObjectOnce_data();
    void prometheus_labelsEveryObjectOnce();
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
    QTest::newRow("zero byte kept, quoted") << Rows{{QString("A") + QChar(0) + "B ", 1, "", 1}}
                                            << head + QByteArray("\"A\0B\",1,,1\r\n", 12);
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
    QTest::newRow("zero byte, tab")
        << QString("A") + QChar(0) + "\t" << QByteArray(R"("raw": "A\u0000\u0009")")
        << QByteArray(R"("trimmed": "A\u0000\u0009")");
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
