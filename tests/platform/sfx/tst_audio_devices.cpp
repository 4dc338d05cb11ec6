#include "sfx/audio_devices.h"

#include <QTest>

#include <set>

class AudioDevices : public QObject
{
    Q_OBJECT

private slots:
    // Without an audio system (as on a build machine) the list is empty; with
    // one, every device has a name and identifiers are distinct.
    void listsDevicesOrNone()
    {
        const auto devices = kivo::audio::DeviceControlWin32().GetOutputDevices();
        std::set<std::string> ids;
        for (const auto& d : devices) {
            QVERIFY(!d.GetName().empty());
            ids.insert(d.GetUid());
        }
        QCOMPARE(ids.size(), devices.size());
        QCOMPARE(kivo::audio::DeviceControlWin32().GetOutputDevices().size(), devices.size());
    }
};

QTEST_GUILESS_MAIN(AudioDevices)
#include "tst_audio_devices.moc"
