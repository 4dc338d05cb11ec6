#include "sfx/audio_devices.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <rtaudio/RtAudio.h>

#include <set>

namespace {

// A sound server of the test's own on a dummy driver, so the list has a
// device to show on a machine without audio hardware.
class DummySoundServer
{
public:
    DummySoundServer(int playbackChannels, int captureChannels)
        : name_(QStringLiteral("tst_audio_devices_%1").arg(QCoreApplication::applicationPid()))
    {
        const QString jackd = QStandardPaths::findExecutable(QStringLiteral("jackd"));
        if (jackd.isEmpty())
            return;
        // Clients of this process reach this server and no other.
        qputenv("JACK_DEFAULT_SERVER", name_.toUtf8());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), name_);
        server_.setProcessEnvironment(env);
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.setStandardOutputFile(QProcess::nullDevice());
        server_.start(jackd, {"--no-realtime", "-n", name_, "-d", "dummy", "-r", "48000", "-p", "256", "-P",
                              QString::number(playbackChannels), "-C", QString::number(captureChannels)});
        server_.waitForStarted(10000);
    }

    ~DummySoundServer() { Stop(); }

    bool Running() const { return server_.state() == QProcess::Running; }

    // Waits until a client can reach the server.
    bool Ready()
    {
        for (int i = 0; i < 100 && Running(); ++i) {
            if (Reachable())
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    void Stop()
    {
        if (server_.state() == QProcess::NotRunning)
            return;
        server_.terminate();
        if (!server_.waitForFinished(10000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }

private:
    // Any client of the server counts, outputs or not.
    static bool Reachable()
    {
        RtAudio jack(RtAudio::UNIX_JACK);
        jack.showWarnings(false);
        return jack.getDeviceCount() > 0;
    }

    QString name_;
    QProcess server_;
};

std::vector<std::string> Names(const std::vector<kivo::audio::AudioDevice>& devices)
{
    std::vector<std::string> names;
    for (const auto& d : devices)
        names.push_back(d.GetName());
    return names;
}

} // namespace

class AudioDevices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("jackd")).isEmpty())
            QSKIP("No JACK server here (package jackd1) to give the list a device without audio hardware.");
    }

    // The sound server's device is listed once it has outputs, named and
    // identified by its name; a device with inputs only is no output device.
    void listsOutputDevices_data()
    {
        QTest::addColumn<int>("playback");
        QTest::addColumn<int>("capture");
        QTest::addColumn<std::vector<std::string>>("expected");

        QTest::newRow("outputs") << 2 << 0 << std::vector<std::string>{"system"};
        QTest::newRow("outputs and inputs") << 2 << 2 << std::vector<std::string>{"system"};
        QTest::newRow("inputs only") << 0 << 2 << std::vector<std::string>{};
    }
    void listsOutputDevices()
    {
        QFETCH(int, playback);
        QFETCH(int, capture);
        QFETCH(std::vector<std::string>, expected);

        DummySoundServer server(playback, capture);
        QVERIFY(server.Ready());
        const auto devices = kivo::audio::DeviceControlWin32().GetOutputDevices();
        QCOMPARE(Names(devices), expected);
        std::set<std::string> ids;
        for (const auto& d : devices) {
            QCOMPARE(d.GetUid(), d.GetName());
            ids.insert(d.GetUid());
        }
        QCOMPARE(ids.size(), devices.size());
        // The same list each time it is asked for.
        QCOMPARE(Names(kivo::audio::DeviceControlWin32().GetOutputDevices()), expected);
    }

    // A sound server that went away takes its device with it: no error, and
    // nothing of it left in the list.
    void stoppedServerLeavesTheList()
    {
        DummySoundServer server(2, 0);
        QVERIFY(server.Ready());
        QCOMPARE(Names(kivo::audio::DeviceControlWin32().GetOutputDevices()), std::vector<std::string>{"system"});
        server.Stop();
        for (const auto& name : Names(kivo::audio::DeviceControlWin32().GetOutputDevices()))
            QVERIFY2(name != "system", "the stopped server's device is still listed");
    }

    // A source set for the process stands in for the audio system until it
    // is taken away again.
    void sourceStandsInForTheAudioSystem()
    {
        DummySoundServer server(2, 0);
        QVERIFY(server.Ready());
        kivo::audio::DeviceControlWin32::SetDeviceSource(
            [] { return std::vector<kivo::audio::AudioDevice>{{"Stage Left", "uid-left"}}; });
        const auto devices = kivo::audio::DeviceControlWin32().GetOutputDevices();
        kivo::audio::DeviceControlWin32::SetDeviceSource({});
        QCOMPARE(Names(devices), std::vector<std::string>{"Stage Left"});
        QCOMPARE(devices.at(0).GetUid(), std::string("uid-left"));
        QCOMPARE(Names(kivo::audio::DeviceControlWin32().GetOutputDevices()), std::vector<std::string>{"system"});
    }
};

QTEST_GUILESS_MAIN(AudioDevices)
#include "tst_audio_devices.moc"
