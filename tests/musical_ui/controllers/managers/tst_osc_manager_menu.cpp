/*
 * Follows the OSC manager from the main window's menu entry to its effects: the saved settings
 * file, the player's destinations and the port the server listens on. The first test runs that
 * path in a single session, from showing the window to a datagram that starts playback. The second
 * shows that the entry is disabled and opens nothing when OSC is off. Both load the show before
 * they look at the menu. The helpers start from the main controller or a window and return null
 * when a step on the way is absent, so the tests can check for it.
 */
#include "osc_window_fixture.h"

#include "edit_model.h"
#include "osc_manager_controller.h"

#include "kivo_player_core/interface.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUdpSocket>
#include <QtQml/qqmlextensionplugin.h>

#include "osc_message_writer.h"
#include "osc_server.h"

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::osc::OscSettings;
using kivo::qt::OscManagerController;

namespace {

constexpr int kWaitMs = 10000;

QObject* MenuAction(kivo::qt::MusicalMainController* main)
{
    QObject* view = main->GetQmlObject();
    QObject* menu = view ? view->property("menu").value<QObject*>() : nullptr;
    return menu ? menu->findChild<QObject*>(QStringLiteral("oscManagerAction")) : nullptr;
}

QQuickItem* Child(QQuickWindow* window, const char* name)
{
    if (!window)
        return nullptr;
    // The search also reaches items of windows inside this one, where names such as okButton can
    // occur again.
    for (QQuickItem* item : window->findChildren<QQuickItem*>(QLatin1String(name)))
        if (item->window() == window)
            return item;
    return nullptr;
}

bool Click(QQuickWindow* window, QQuickItem* item)
{
    if (!item || !item->isVisible() || !item->isEnabled())
        return false;
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    return true;
}

QQuickWindow* ManagerWindow(kivo::qt::MusicalMainController* main)
{
    // The main controller has a manager only once the entry has opened one, and none after a show
    // load.
    OscManagerController* manager = main->GetOscManager();
    return manager ? qobject_cast<QQuickWindow*>(manager->GetQmlObject()) : nullptr;
}

} // namespace

class TestOscManagerMenu : public QObject
{
    Q_OBJECT

private slots:
    void okSavesAppliesAndRebinds();
    void entryStaysOffWithoutOsc();
};

void TestOscManagerMenu::okSavesAppliesAndRebinds()
{
    fixture::OscPlayerFactory product;
    const quint16 first = fixture::FreeUdpPort();
    fixture::OscWindow window(&product, OscSettings(true, first));
    window.Main()->LoadCurrentShow_();
    QVERIFY(window.Osc()->GetServer());
    // The starting point for the later port check: without it, a server that never used the first
    // port could pass.
    QCOMPARE(window.Osc()->GetServer()->port(), first);

    QObject* action = MenuAction(window.Main());
    QVERIFY(action);
    QVERIFY(action->property("enabled").toBool());
    QVERIFY(QMetaObject::invokeMethod(action, "trigger"));
    QQuickWindow* manager = ManagerWindow(window.Main());
    QVERIFY(manager);
    QVERIFY(QTest::qWaitForWindowExposed(manager, kWaitMs));
    QCOMPARE(Child(manager, "portInput")->property("text").toString(), QString::number(first));

    // The demo destination goes; one of the user's own comes.
    Child(manager, "networkList")->setProperty("currentIndex", 0);
    QVERIFY(Click(manager, Child(manager, "deleteButton")));
    // Adds the row without going through the edit window. The list is empty after the delete, so
    // the new id is NETWORK0.
    window.Main()->GetOscManager()->onCreateNetwork_("10.0.0.9", 7000, "udp", "Sound desk");
    // Asked for while the server still holds the first port. The two must differ, or the rebinding
    // could not be seen.
    const quint16 second = fixture::FreeUdpPort();
    QVERIFY(second != first);
    Child(manager, "portInput")->setProperty("text", QString::number(second));
    // The destination has been deleted and another added, yet the show is unchanged until OK
    // applies the list.
    QVERIFY(!window.Main()->GetEditModel()->NeedsSave());
    QVERIFY(Click(manager, Child(manager, "okButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!manager->isVisible(), kWaitMs);

    // Starts with values that differ from the expected ones in both fields, so equality can only
    // come from reading the file.
    OscSettings saved(false, 1);
    saved.Read(window.SettingsPath().toStdString());
    QCOMPARE(saved, OscSettings(true, second));

    const CL::NetworkPathVectorT networks = window.Main()->GetPlayer()->GetNetworks();
    QCOMPARE(networks.size(), size_t(1));
    QCOMPARE(networks[0], CL::NetworkPath("Sound desk", "NETWORK0", "10.0.0.9", 7000, 0));
    QVERIFY(window.Main()->GetEditModel()->NeedsSave());

    QVERIFY(window.Osc()->GetServer());
    QCOMPARE(window.Osc()->GetServer()->port(), second);
    Interface* player = window.Main()->GetPlayer().get();
    QVERIFY(!player->GetIsPlaying());
    QUdpSocket sender;
    const QByteArray play = kivo::osc::EncodeOscMessage("/kivo/play");
    QCOMPARE(sender.writeDatagram(play, QHostAddress::LocalHost, second), qint64(play.size()));
    // UDP gives no reply, so the player's state is polled. It shows that the new port is really
    // bound and that its messages reach the player.
    QTRY_VERIFY_WITH_TIMEOUT(player->GetIsPlaying(), kWaitMs);

    // A show load lets the manager go.
    window.Main()->LoadCurrentShow_();
    QVERIFY(!window.Main()->GetOscManager());
}

void TestOscManagerMenu::entryStaysOffWithoutOsc()
{
    fixture::QuietPlayerFactory product;
    // Checks the premise: this product comes with OSC off, and no settings are passed either.
    QVERIFY(!product.oscEnable);
    fixture::OscWindow window(&product, std::nullopt);
    window.Main()->LoadCurrentShow_();
    QObject* action = MenuAction(window.Main());
    QVERIFY(action);
    QVERIFY(!action->property("enabled").toBool());
    // Even when the menu asks, nothing opens.
    QObject* menu = window.Main()->GetQmlObject()->property("menu").value<QObject*>();
    // Invokes the menu's own signal, which goes past the disabled action, so the main controller
    // has to refuse by itself.
    QVERIFY(QMetaObject::invokeMethod(menu, "oscManagerClicked"));
    QVERIFY(!window.Main()->GetOscManager());
}

QTEST_MAIN(TestOscManagerMenu)
#include "tst_osc_manager_menu.moc"
