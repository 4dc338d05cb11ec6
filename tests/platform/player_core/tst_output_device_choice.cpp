// Which device the main output opens, from a list standing in for the audio
// system's, and what the log says when the default cannot play.
#include "devices/output_device_choice.h"

#include <QTest>

#include <sstream>

using kivo::player::OutputDeviceChoice;
using kivo::player::OutputDeviceInfo;

namespace {

// "name/outputs", then "/default" or "/unprobed" where so.
std::vector<OutputDeviceInfo> Devices(const QStringList& specs)
{
    std::vector<OutputDeviceInfo> devices;
    for (const QString& spec : specs) {
        const QStringList parts = spec.split('/');
        OutputDeviceInfo d;
        // The number is the position in the list, which lets the test check a picked id against
        // IndexOf.
        d.id = static_cast<unsigned>(devices.size());
        // value() gives an empty string for a missing part, so a spec without a count has 0
        // outputs. The flags are looked for among all parts, so no device may be named "default"
        // or "unprobed".
        d.name = parts.value(0).toStdString();
        d.outputChannels = parts.value(1).toUInt();
        d.isDefault = parts.contains("default");
        d.probed = !parts.contains("unprobed");
        devices.push_back(d);
    }
    return devices;
}

int IndexOf(const QStringList& specs, const QString& name)
{
    // Compares the name part alone and returns the first match, so names in one list should
    // differ.
    for (int i = 0; i < specs.size(); ++i)
        if (specs[i].section('/', 0, 0) == name)
            return i;
    return -1;
}

} // namespace

class OutputDeviceChoiceTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the _data slot first, then calls the test of the same name once for each row.
    void picksADeviceThatPlays_data();
    void picksADeviceThatPlays();
};

void OutputDeviceChoiceTest::picksADeviceThatPlays_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("picked"); // empty: none
    QTest::addColumn<QStringList>("logged"); // each in the log; none: the log stays empty

    // The default has no outputs here, so the first device that can play is the second in the
    // list, with id 1.
    const QStringList server = {"Monitor of Null Output/0/default", "Null Output/2", "Second Sink/2"};
    QTest::newRow("the default plays") << QStringList{"Speakers/2/default", "Headphones/2"} << "" << "Speakers"
                                       << QStringList{};
    QTest::newRow("the default is a monitor without outputs")
        << server << "" << "Null Output"
        << QStringList{"\"Monitor of Null Output\" cannot play (no outputs)", "playing on \"Null Output\""};
    // One output is not enough: the default is passed over though it has a channel.
    QTest::newRow("the default is mono, the next stereo")
        << QStringList{"Mono/1/default", "Stereo/2"} << "" << "Stereo" << QStringList{"\"Mono\" cannot play (1 output)"};
    QTest::newRow("the default could not be probed")
        << QStringList{"Busy/2/default/unprobed", "Free/2"} << "" << "Free" << QStringList{"\"Busy\" cannot play (not probed)", "playing on \"Free\""};
    // Each device fails for its own reason, and the log must name them all. "Busy" has two outputs
    // and is still refused because it was not probed.
    QTest::newRow("no device plays")
        << QStringList{"Monitor/0/default", "Microphone/0", "Busy/2/unprobed"} << "" << ""
        << QStringList{"no device to play on", "\"Monitor\" no outputs", "\"Microphone\" no outputs",
                       "\"Busy\" not probed", "silent output"};
    QTest::newRow("no device at all") << QStringList{} << "" << ""
                                      << QStringList{"no device to play on", "lists none", "silent output"};
    // Neither the default nor the first that plays, so only the name can lead to it.
    QTest::newRow("a named device") << server << "Second Sink" << "Second Sink" << QStringList{};
    // The caller then falls back to the default, which tells for itself.
    QTest::newRow("a named device that is gone") << server << "Headphones" << "" << QStringList{};
    // The device is in the list but cannot play. No other is put in its place, and nothing is
    // logged.
    QTest::newRow("a named device without outputs") << server << "Monitor of Null Output" << "" << QStringList{};
}

void OutputDeviceChoiceTest::picksADeviceThatPlays()
{
    QFETCH(QStringList, devices);
    QFETCH(QString, uid);
    QFETCH(QString, picked);
    QFETCH(QStringList, logged);
    std::ostringstream log;
    int listed = 0;
    const OutputDeviceChoice choice(
        [&] {
            // Counts the calls, so the check below proves that making the choice and picking once
            // asks for the list exactly one time.
            ++listed;
            return Devices(devices);
        },
        log);
    const auto device = choice.Pick(uid.toStdString());
    QCOMPARE(listed, 1);
    // No device turns into an empty string, which is how a row says that none is expected.
    QCOMPARE(device ? QString::fromStdString(device->name) : QString(), picked);
    // Compared as text because the id is unsigned and the index is not: a missing name would give
    // "-1", which matches no id.
    if (device) // the audio system's number for it, which the stream opens
        QCOMPARE(QString::number(device->id), QString::number(IndexOf(devices, picked)));
    const QString text = QString::fromStdString(log.str());
    qInfo("%s", qPrintable(text.trimmed()));
    // A row without expected parts demands silence. Otherwise each part must occur somewhere in
    // the log, in any order, and further text is allowed.
    if (logged.isEmpty())
        QVERIFY2(text.isEmpty(), qPrintable(text));
    for (const QString& part : logged)
        QVERIFY2(text.contains(part), qPrintable(text));
}

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(OutputDeviceChoiceTest)
#include "tst_output_device_choice.moc"
