// The private sound server offers the user's speakers as the default sink
// and, beside it, the virtual device a cast switches to.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

// Returns pactl's trimmed output, or empty if it fails, exits non-zero or runs past 10 s; an empty
// list then parses to no sinks and fails the key comparison.
QByteArray pactl(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), arguments);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput().trimmed();
}

bool namesVirtualDevice(const QString &text)
{
    // Case-insensitive match on either phrase.
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("virtual audio cable")) || lower.contains(QLatin1String("castwell"));
}

} // namespace

class TestPulseEnv : public QObject
{
    Q_OBJECT

private slots:
    void sinks()
    {
        const QString speakers = qEnvironmentVariable("CASTWELL_PULSE_SPEAKERS_SINK");
        const QString virtualSink = qEnvironmentVariable("CASTWELL_PULSE_VIRTUAL_SINK");
        QVERIFY(qEnvironmentVariable("PULSE_SERVER").startsWith(QLatin1String("unix:")));

        const QJsonArray list = QJsonDocument::fromJson(pactl({"-f", "json", "list", "sinks"})).array();
        QMap<QString, QString> descriptions;
        for (const QJsonValue &sink : list)
            descriptions.insert(sink["name"].toString(), sink["description"].toString());
        // QMap keys come out sorted, so exactly these two sinks must exist and the virtual sink's
        // name must sort before the speakers'.
        QCOMPARE(descriptions.keys(), (QStringList{virtualSink, speakers}));

        QVERIFY(namesVirtualDevice(descriptions[virtualSink]));
        QVERIFY(!namesVirtualDevice(descriptions[speakers]));
        QVERIFY(!namesVirtualDevice(speakers));
        // Trimming drops pactl's line end so the default sink name compares exactly.
        QCOMPARE(QString::fromUtf8(pactl({"get-default-sink"})), speakers);
    }
};

QTEST_GUILESS_MAIN(TestPulseEnv)
#include "tst_pulseenv.moc"
