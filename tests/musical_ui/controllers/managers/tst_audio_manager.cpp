/*
 * Checks the audio dialog from the list of devices it offers to the device and volume that reach
 * the player and the settings file. The devices come from a list in this file, which init resets
 * and hands to DeviceControlWin32, so the machine's own hardware plays no part. The tests open the
 * dialog through the main window's controller, set the index on its QML view and invoke okay, as a
 * user would by picking and confirming. A player output that accepts certain uids lets them cover
 * both a device that starts and one that is refused.
 */
#include "main_window_under_test.h"

#include "audio_manager_controller.h"
#include "dialog_controller.h"
#include "musical_main_controller.h"
#include "output_routing.h"

#include "kivo_player_core/audio_output.h"
#include "kivo_player_core/interface.h"
#include "sfx/audio_devices.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::audio::AudioDevice;
using kivo::audio::DeviceControlWin32;
using kivo::qt::AudioManagerController;

namespace {

// An upper bound for loaded machines; a wait ends as soon as its condition holds.
constexpr int kWaitMs = 10000;

// Opens the default device and the devices it was told of, no other.
class ListedDevicesOutput : public kivo::player::AudioOutput
{
public:
    explicit ListedDevicesOutput(std::set<std::string> uids) : uids_(std::move(uids)) {}
    // An empty uid stands for the default device and is accepted. The render function is ignored,
    // so no audio is ever pulled through this output.
    bool Start(const std::string& uid, kivo::player::RenderFunction) override
    {
        return uid.empty() || uids_.count(uid) > 0;
    }
    void Stop() override {}
    std::string Name() const override { return "listed"; }

private:
    std::set<std::string> uids_;
};

// Replaces the inherited CreatePlayer altogether, so the base's count of created players does not
// move and its players are not counted when destroyed.
class ListedDevicesFactory : public fixture::QuietPlayerFactory
{
public:
    std::unique_ptr<Interface> CreatePlayer(const QString& showFolder,
                                            std::shared_ptr<kivo::PlayerOscCallback> oscCallback) override
    {
        kivo::player::PlayerOptions options;
        // "uid-gone" is missing on purpose: init lists that device, but starting it fails, which
        // gives the error case.
        options.audio = std::make_unique<ListedDevicesOutput>(std::set<std::string>{"uid-desk", "uid-left"});
        options.midi = std::make_unique<fixture::NoMidiInput>();
        return std::make_unique<kivo::Pellora2Interface>(showFolder.toStdString(), dataDirectory().toStdString(),
                                                         std::move(oscCallback), std::move(options));
    }
};

// Read anew whenever the source is asked, so a test can change the list after its window has been
// built.
std::vector<AudioDevice> devices;

} // namespace

class TestAudioManager : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // dialog() overwrites the list, so it is filled again before each test.
        devices = {{"Desk Speakers", "uid-desk"}, {"Stage Left", "uid-left"}, {"Unplugged", "uid-gone"}};
        DeviceControlWin32::SetDeviceSource([] { return devices; });
    }
    // The source is set by a static call and does not belong to a window, so it is withdrawn after
    // each test.
    void cleanup() { DeviceControlWin32::SetDeviceSource({}); }

    void dialog_data()
    {
        QTest::addColumn<QStringList>("listed"); // name=uid
        QTest::addColumn<QString>("current");
        QTest::addColumn<double>("volume");
        // Indexes count "(default)" as 0, so the first listed device is 1.
        QTest::addColumn<int>("preselected");
        QTest::addColumn<int>("picked");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<double>("handedBack");

        QTest::newRow("no device") << QStringList{} << "" << 1.0 << 0 << 0 << "" << 1.0;
        // The uid "x" is not in the list, so the default is preselected. Picking 2 means the
        // second device, "b".
        QTest::newRow("current unlisted") << QStringList{"A=a", "B=b"} << "x" << 0.5 << 0 << 2 << "b" << 0.5;
        // Going back to the default hands back an empty uid.
        QTest::newRow("current listed") << QStringList{"A=a", "B=b"} << "a" << 0.5 << 1 << 0 << "" << 0.5;
        // Entries 1 and 3 share the uid "a", and the preselection falls on the last match, 3.
        QTest::newRow("later of two wins") << QStringList{"A=a", "B=b", "A again=a"} << "a" << 0.5 << 3 << 3 << "a"
                                           << 0.5;
        QTest::newRow("silence stays silence") << QStringList{"A=a"} << "" << 0.0 << 0 << 1 << "a" << 0.0;
        QTest::newRow("above unity unchanged") << QStringList{"A=a"} << "" << 1.5 << 0 << 1 << "a" << 1.5;
        // Volumes under 0.00002 become exact silence, while the next row shows that the limit
        // itself is kept.
        QTest::newRow("below the floor") << QStringList{"A=a"} << "" << 0.0000199 << 0 << 1 << "a" << 0.0;
        QTest::newRow("at the floor") << QStringList{"A=a"} << "" << 0.00002 << 0 << 1 << "a" << 0.00002;
    }

    void dialog()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, current);
        QFETCH(double, volume);
        QFETCH(int, preselected);
        QFETCH(int, picked);
        QFETCH(QString, uid);
        QFETCH(double, handedBack);

        // Declared before the window, which uses the factory through a pointer, so it is destroyed
        // after it.
        fixture::QuietPlayerFactory factory;
        fixture::MainWindowUnderTest window(&factory);
        auto player = window.Controller()->GetPlayer();
        QVERIFY(player);
        // Device and volume are set before the dialog opens, because its preselection is compared
        // with them.
        player->SetOutputDeviceUid(current.toUtf8().constData());
        player->SetVolume(volume, kivo_audio::Linear);
        devices.clear();
        QStringList names{"(default)"};
        for (const QString& entry : listed) {
            // Split at the first equals sign: "A again=a" gives the name "A again" and the uid
            // "a".
            devices.push_back({entry.section('=', 0, 0).toStdString(), entry.section('=', 1).toStdString()});
            names << entry.section('=', 0, 0);
        }

        window.Controller()->ShowAudioManager_();
        AudioManagerController* manager = window.Controller()->GetOutputRouting()->GetAudioManager();
        QVERIFY(manager);
        auto* view = qobject_cast<QQuickWindow*>(manager->GetQmlObject());
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowExposed(view, kWaitMs));
        QCOMPARE(view->title(), QString("Audio Manager"));
        QCOMPARE(view->property("outputDeviceModel").toStringList(), names);
        QCOMPARE(view->property("outputDeviceIndex").toInt(), preselected);

        // The spy has to listen before okay is invoked, since a signal emitted earlier would not
        // be counted.
        QSignalSpy updated(manager, &AudioManagerController::audioSettingsUpdated);
        view->setProperty("outputDeviceIndex", picked);
        QMetaObject::invokeMethod(view, "okay");
        // The invocation runs directly in this thread, so signal, dialog and player can be checked
        // without waiting.
        QCOMPARE(updated.count(), 1);
        QVERIFY(!view->isVisible());
        QCOMPARE(manager->GetOutputDeviceUid(), uid);
        // QCOMPARE allows doubles a relative tolerance, which is nothing at zero, so a tiny
        // remaining volume does not pass for 0.0.
        QCOMPARE(manager->GetOutputVolumeLinear(), handedBack);
        QCOMPARE(player->GetVolume(), handedBack);
        QCOMPARE(QString::fromStdString(player->GetOutputDeviceUid()), uid);
    }

    void eachOpeningReplacesTheDialog()
    {
        fixture::QuietPlayerFactory factory;
        fixture::MainWindowUnderTest window(&factory);
        window.Controller()->ShowAudioManager_();
        // A QPointer turns null when its object is deleted, which makes the end of the first
        // dialog visible.
        QPointer<AudioManagerController> first = window.Controller()->GetOutputRouting()->GetAudioManager();
        window.Controller()->ShowAudioManager_();
        QVERIFY(window.Controller()->GetOutputRouting()->GetAudioManager() != first.data());
        // The replaced dialog may be deleted later by the event loop, so its end is awaited.
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), kWaitMs);
    }

    void okSavesSettings()
    {
        ListedDevicesFactory factory;
        // Set before the window is built, because the factory is handed over in its constructor.
        factory.showAudioManager = true;
        fixture::MainWindowUnderTest window(&factory);
        const QString settingsPath = QDir(window.Folder().UserDataFolder()).filePath("general_settings.kivo");
        auto player = window.Controller()->GetPlayer();
        player->SetVolume(0.25, kivo_audio::Linear);

        // The menu's entry, on in this configuration, opens the dialog.
        QObject* menu = window.Controller()->GetQmlObject()->property("menu").value<QObject*>();
        QVERIFY(menu);
        QVERIFY(menu->property("showAudioManager").toBool());
        // The manager does not exist until the dialog is first asked for, so the one found after
        // the menu's call must come from it.
        QVERIFY(!window.Controller()->GetOutputRouting()->GetAudioManager());
        QMetaObject::invokeMethod(menu, "audioManagerClicked");
        AudioManagerController* manager = window.Controller()->GetOutputRouting()->GetAudioManager();
        QVERIFY(manager);
        QObject* view = manager->GetQmlObject();
        QTRY_VERIFY_WITH_TIMEOUT(view->property("visible").toBool(), kWaitMs);
        QCOMPARE(view->property("outputDeviceModel").toStringList(),
                 (QStringList{"(default)", "Desk Speakers", "Stage Left", "Unplugged"}));
        // Playback runs when the settings are applied, so the stopped player below shows that
        // applying them ends it.
        player->Play();
        // Index 2 is "Stage Left", one of the two named devices the output accepts.
        view->setProperty("outputDeviceIndex", 2);
        QMetaObject::invokeMethod(view, "okay");

        QVERIFY(player->IsStopped());
        QCOMPARE(player->GetOutputDeviceUid(), std::string("uid-left"));
        QCOMPARE(player->GetVolume(), 0.25);
        // The settings may be written after okay returns, so the value is polled, through a new
        // QSettings at each try.
        QTRY_COMPARE_WITH_TIMEOUT(QSettings(settingsPath, QSettings::IniFormat).value("defaultOutputDeviceString").toString(),
                                  QString("uid-left"), kWaitMs);
        QCOMPARE(QSettings(settingsPath, QSettings::IniFormat).value("defaultVolume").toDouble(), 0.25);
        // At most the rehearsal notice of the window's start is shown.
        const auto* dialog = window.Controller()->GetMessageDialogs().Current();
        // A notice may be open for other reasons; only a title that begins with "Error" fails the
        // test.
        if (dialog && dialog->GetQmlObject())
            QVERIFY(!dialog->GetQmlObject()->property("title").toString().startsWith("Error"));
    }

    void failingDeviceKeepsSettings()
    {
        ListedDevicesFactory factory;
        fixture::MainWindowUnderTest window(&factory);
        const QString settingsPath = QDir(window.Folder().UserDataFolder()).filePath("general_settings.kivo");
        {
            // The inner scope destroys the QSettings object, which writes its values to disk
            // before the file's bytes are read below.
            QSettings settings(settingsPath, QSettings::IniFormat);
            settings.setValue("defaultOutputDeviceString", "uid-desk");
            settings.setValue("defaultVolume", 0.5);
        }
        QFile file(settingsPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        window.Controller()->LoadCurrentShow_(); // a player that starts on the stored device
        auto player = window.Controller()->GetPlayer();
        // Differs from the stored 0.5, so a volume taken over from the settings or saved to them
        // would show.
        player->SetVolume(0.75, kivo_audio::Linear);

        window.Controller()->ShowAudioManager_();
        QObject* view = window.Controller()->GetOutputRouting()->GetAudioManager()->GetQmlObject();
        view->setProperty("outputDeviceIndex", 3); // "Unplugged"
        QMetaObject::invokeMethod(view, "okay");

        const auto* dialog = window.Controller()->GetMessageDialogs().Current();
        QVERIFY(dialog && dialog->GetQmlObject());
        QCOMPARE(dialog->GetQmlObject()->property("title").toString(), QString("Error Updating Audio Settings"));
        QCOMPARE(player->GetVolume(), 0.75);
        // After the refusal the player is on the default device, whose uid is empty, although the
        // settings still name "uid-desk".
        QCOMPARE(player->GetOutputDeviceUid(), std::string());
        // Gives a delayed write time to reach the file; without the pause the comparison could
        // come too early to notice it.
        QTest::qWait(50);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void deviceIndexPastTheList()
    {
        fixture::QuietPlayerFactory factory;
        fixture::MainWindowUnderTest window(&factory);
        window.Controller()->ShowAudioManager_();
        AudioManagerController* manager = window.Controller()->GetOutputRouting()->GetAudioManager();
        QSignalSpy updated(manager, &AudioManagerController::audioSettingsUpdated);
        QSignalSpy failed(manager, &AudioManagerController::error);
        // The box holds the default and three devices, so 3 is its last index and 9 lies outside.
        manager->GetQmlObject()->setProperty("outputDeviceIndex", 9);
        // If the control corrects the index itself, this state cannot be reached through the view,
        // so the test is skipped instead of failed.
        if (manager->GetQmlObject()->property("outputDeviceIndex").toInt() != 9)
            QSKIP("the box keeps its index inside its list");
        QMetaObject::invokeMethod(manager->GetQmlObject(), "okay");
        QCOMPARE(updated.count(), 0);
        // An index outside the list must end in the error signal and leave the update signal
        // silent, so nothing is passed on to be applied.
        QCOMPARE(failed.count(), 1);
        // The second argument of the first emission carries the title.
        QCOMPARE(failed.at(0).at(1).value<std::string>(), std::string("Error Configuring Audio"));
    }
};

QTEST_MAIN(TestAudioManager)
#include "tst_audio_manager.moc"
