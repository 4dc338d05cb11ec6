/*
 * Drives the OSC destination window through its real QML and checks what leaves it: the
 * oscSettingsUpdated signal, the player's networks, the exported patch file and the error signal.
 * Each test makes its own WindowRig, which holds the player, the QML engine and the current
 * controller. SetNetworks comes before Open, since the window is opened on the player's
 * destinations; Open then makes the controller and records its emissions in emitted. Do turns
 * short texts such as "select 0" into clicks and property writes, so a data row can describe a
 * whole session. Window, Editor and ListCount need an Open before them, because there is no
 * controller until then.
 */
#include "main_window_fixture.h"
#include "qml_warning_guard.h"

#include "network_list_model.h"
#include "osc_manager_controller.h"
#include "qml_engine_setup.h"

#include "kivo_player_core/interface.h"
#include "kivo_player_core/pellora2_interface.h"

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// QML plugins that are linked statically have to be named in the program, or the engine cannot
// find the modules when the window imports them.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::OscManagerController;

namespace {

// An upper limit only: the waits end as soon as their condition holds.
constexpr int kWaitMs = 10000;

// An item shown in that window, not in a window it contains.
QQuickItem* Child(QQuickWindow* window, const char* name)
{
    if (!window)
        return nullptr;
    // findChildren goes through the whole QObject tree, which can reach the edit window too. Both
    // windows have an okButton, a cancelButton and a portInput, so the name alone could pick the
    // wrong one.
    for (QQuickItem* item : window->findChildren<QQuickItem*>(QLatin1String(name)))
        if (item->window() == window)
            return item;
    return nullptr;
}

// Rows are items of the list's content, not its QObject children.
QQuickItem* ItemDescendant(QQuickItem* from, const QString& name)
{
    // Goes depth first and tests a child before its own descendants. The starting item itself is
    // not tested, and with several rows the first match wins.
    for (QQuickItem* child : from->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem* found = ItemDescendant(child, name))
            return found;
    }
    return nullptr;
}

bool Click(QQuickWindow* window, QQuickItem* item)
{
    // A mouse event can be sent to any position, so a hidden or disabled item is turned down here;
    // otherwise the test could go on as if the user had been able to click it.
    if (!item || !item->isVisible() || !item->isEnabled())
        return false;
    // The centre is mapped from the item's coordinates to the window's. An unscaled 80 by 24 item
    // at (100, 40) is clicked at (140, 52).
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    return true;
}

// A destination as "name|networkId|ip|port|udp" or "...|tcp".
QString Describe(const CL::NetworkPath& path)
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(QString::fromStdString(path.Name()), QString::fromStdString(path.NetworkId()),
             QString::fromStdString(path.IpAddress()))
        .arg(path.Port())
        .arg(path.IsTcp() ? "tcp" : "udp");
}

// What oscSettingsUpdated handed over, once per emission.
struct Emitted
{
    kivo::osc::OscSettings settings;
    // Kept as text made during the emission, since the signal passes its vector by reference.
    QStringList networks;
};

// The OSC Manager on a player of the demo show whose destinations the test
// sets; a new controller for each opening, as the main window makes one.
class WindowRig
{
public:
    WindowRig()
    {
        // The demo show has to be in place before the player is given the folders. The null audio
        // output lets the player run without a sound device.
        folder.InstallDemoShow();
        kivo::player::PlayerOptions options;
        options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
        player = std::make_shared<kivo::Pellora2Interface>(folder.ShowFolder().toStdString(),
                                                           folder.UserDataFolder().toStdString(), nullptr,
                                                           std::move(options));
        kivo::qt::AddModuleImportPath(engine);
    }
    ~WindowRig()
    {
        // The controller goes first, while the engine and the player it was given still exist.
        // Objects left to deleteLater wait for an event loop, and none runs here, so their
        // deletion is forced before the members are destroyed.
        manager.reset();
        player->Shutdown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Ids given as "A" or "A:tcp"; "demo" keeps the demo show's one.
    void SetNetworks(const QStringList& ids)
    {
        // Only a list of exactly "demo" leaves the show alone. An empty list goes on and replaces
        // the demo destination with none.
        if (ids == QStringList{"demo"})
            return;
        CL::NetworkPathVectorT paths;
        int port = 9001;
        for (const QString& id : ids) {
            const QStringList parts = id.split(':');
            // value(1) is an empty string when the id has no colon, where parts[1] would be out of
            // range. {"A", "B:tcp"} gives A on 9001 as udp and B on 9002 as tcp.
            paths.emplace_back("Dest " + parts[0].toStdString(), parts[0].toStdString(), "10.0.0.1",
                               static_cast<std::uint16_t>(port++), parts.value(1) == "tcp" ? 1 : 0);
        }
        player->GetChangeLogEditor()->UpdateNetworks(paths);
    }

    // Opening again replaces the controller, so edits that were not applied are gone and the
    // window shows the player's state. The new controller is built before the old one is
    // destroyed, and emitted is not cleared.
    bool Open(kivo::osc::OscSettings settings = {})
    {
        manager = std::make_unique<OscManagerController>(&engine, settings, player, nullptr);
        // Connected before the window is shown, so no emission is missed. With the controller as
        // context, the connection ends with it, and the rig captured by the lambda outlives both.
        QObject::connect(manager.get(), &OscManagerController::oscSettingsUpdated, manager.get(),
                         [this](kivo::osc::OscSettings s, CL::NetworkPathVectorT& paths) {
                             Emitted e{s, {}};
                             for (const auto& p : paths)
                                 e.networks << Describe(p);
                             emitted.push_back(e);
                         });
        manager->ShowWindow();
        // Input sent before a window is exposed can be lost, so the rig waits here, and fails if
        // no window was made.
        return Window() && QTest::qWaitForWindowExposed(Window(), kWaitMs);
    }
    QQuickWindow* Window() const { return qobject_cast<QQuickWindow*>(manager->GetQmlObject()); }
    QQuickWindow* Editor() const
    {
        // The edit window is available before it is first shown, which lets a test look up its
        // items early.
        return qobject_cast<QQuickWindow*>(Window()->property("networkEditWindow").value<QObject*>());
    }
    // Asks the QML list and not the model, so it also shows that the view followed the model.
    int ListCount() const { return Child(Window(), "networkList")->property("count").toInt(); }

    // One user action; false when the window did not let it happen.
    bool Do(const QString& action)
    {
        // Words are split at single spaces, so a name in an action cannot contain one. "new" and
        // "edit" need all three words after the verb.
        const QStringList words = action.split(' ');
        const QString verb = words[0];
        // Sets the index directly and reports true without checking it. "edit" and "delete" work
        // on the row chosen here.
        if (verb == "select") {
            Child(Window(), "networkList")->setProperty("currentIndex", words[1].toInt());
            return true;
        }
        if (verb == "delete")
            return Click(Window(), Child(Window(), "deleteButton"));
        // value(1) lets "listen" stand alone for an empty port text.
        if (verb == "listen") {
            Child(Window(), "portInput")->setProperty("text", words.value(1));
            return true;
        }
        if (verb == "uncheck")
            return Click(Window(), Child(Window(), "enableBox"));
        if (verb == "ok")
            return Click(Window(), Child(Window(), "okButton"));
        if (verb == "new" || verb == "edit") {
            // "new name ip porttext", a port text of "-" is empty
            if (!Click(Window(), Child(Window(), verb == "new" ? "newButton" : "editButton")))
                return false;
            if (!QTest::qWaitForWindowExposed(Editor(), kWaitMs))
                return false;
            Child(Editor(), "nameInput")->setProperty("text", words[1]);
            Child(Editor(), "ipInput")->setProperty("text", words[2]);
            Child(Editor(), "portInput")->setProperty("text", words[3] == "-" ? QString() : words[3]);
            // True means the OK button could be clicked, not that the entry was accepted. A
            // refused port returns true as well and leaves the edit window open, so callers check
            // its visibility.
            return Click(Editor(), Child(Editor(), "okButton"));
        }
        if (verb == "cancelEdit")
            return Click(Editor(), Child(Editor(), "cancelButton"));
        // A misspelt verb ends here and fails the test with the action's text.
        return false;
    }

    // Members are destroyed in reverse order, so the folder comes first here: it outlasts the
    // player that works in it, and the engine outlasts the controller.
    fixture::UserFolder folder;
    std::shared_ptr<Interface> player;
    QQmlEngine engine;
    std::unique_ptr<OscManagerController> manager;
    std::vector<Emitted> emitted;
};

bool SaveScreenshot(QQuickWindow* window, const QString& name, QString& path)
{
    const QByteArray out = qgetenv("KIVO_TEST_OUTPUT_DIR");
    const QString folder = (out.isEmpty() ? QCoreApplication::applicationDirPath() : QString::fromLocal8Bit(out)) + "/screenshots";
    QDir().mkpath(folder);
    path = folder + "/" + name + ".png";
    // Without this, a picture from an earlier run could stay behind when saving fails and pass for
    // a new one.
    QFile::remove(path);
    return window->grabWindow().save(path);
}

} // namespace

class TestOscManager : public QObject
{
    Q_OBJECT

private slots:
    void okHandsOverWhatTheUserDid_data();
    void okHandsOverWhatTheUserDid();
    void refusedPortsKeepTheWindowsOpen();
    void cancelAndEscapeApplyNothing_data();
    void cancelAndEscapeApplyNothing();
    void exportWritesThePatchFileOrReportsTheFailure();
    void indexOutsideTheListIsIgnored();
    void screenshotWithTheDemoDestination();
};

// The window opens enabled and on port 55037, so true and 55037 in a row mean the user left that
// setting alone.
void TestOscManager::okHandsOverWhatTheUserDid_data()
{
    QTest::addColumn<QStringList>("networks");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("port");
    QTest::addColumn<QStringList>("handedOver");

    QTest::newRow("every row deleted") << QStringList{"demo"} << QStringList{"select 0", "delete", "ok"} << true
                                       << 55037 << QStringList{};
    // Two rows give the first new destination NETWORK2; it then counts as the third row, so the
    // next gets NETWORK3. The row after this one shows the same numbers with A and B, as the count
    // decides and not the ids in use.
    QTest::newRow("two new after NETWORK0 and NETWORK1")
        << QStringList{"NETWORK0", "NETWORK1"} << QStringList{"new a 10.1.1.1 8000", "new b 10.1.1.2 8001", "ok"}
        << true << 55037
        << QStringList{"Dest NETWORK0|NETWORK0|10.0.0.1|9001|udp", "Dest NETWORK1|NETWORK1|10.0.0.1|9002|udp",
                       "a|NETWORK2|10.1.1.1|8000|udp", "b|NETWORK3|10.1.1.2|8001|udp"};
    QTest::newRow("two new after A and B")
        << QStringList{"A", "B"} << QStringList{"new a 10.1.1.1 8000", "new b 10.1.1.2 8001", "ok"} << true << 55037
        << QStringList{"Dest A|A|10.0.0.1|9001|udp", "Dest B|B|10.0.0.1|9002|udp", "a|NETWORK2|10.1.1.1|8000|udp",
                       "b|NETWORK3|10.1.1.2|8001|udp"};
    // net-1 is the id of the demo destination. The edit replaces name, address and port around it.
    QTest::newRow("editing keeps the id")
        << QStringList{"demo"} << QStringList{"select 0", "edit Desk 10.0.0.5 9000", "ok"} << true << 55037
        << QStringList{"Desk|net-1|10.0.0.5|9000|udp"};
    // Text that is empty or not a number is taken as port 0. Only numbers out of range are
    // refused, as the next test shows.
    QTest::newRow("port texts empty, 8000 and abc")
        << QStringList{} << QStringList{"new e 1.1.1.1 -", "new f 1.1.1.2 8000", "new g 1.1.1.3 abc", "ok"} << true
        << 55037
        << QStringList{"e|NETWORK0|1.1.1.1|0|udp", "f|NETWORK1|1.1.1.2|8000|udp", "g|NETWORK2|1.1.1.3|0|udp"};
    // The box starts checked because the window opens with OSC enabled, so one click turns it off.
    QTest::newRow("listening on 9000, incoming off")
        << QStringList{"A"} << QStringList{"listen 9000", "uncheck", "ok"} << false << 9000
        << QStringList{"Dest A|A|10.0.0.1|9001|udp"};
    QTest::newRow("listening port abc") << QStringList{} << QStringList{"listen abc", "ok"} << true << 0
                                        << QStringList{};
    // Nothing is edited here: listing the destination and handing it back is enough to turn tcp
    // into udp.
    QTest::newRow("a tcp destination goes back as udp")
        << QStringList{"T:tcp"} << QStringList{"ok"} << true << 55037 << QStringList{"Dest T|T|10.0.0.1|9001|udp"};
}

void TestOscManager::okHandsOverWhatTheUserDid()
{
    QFETCH(QStringList, networks);
    QFETCH(QStringList, actions);
    QFETCH(bool, enabled);
    QFETCH(int, port);
    QFETCH(QStringList, handedOver);

    // Made before the rig so that warnings from loading the QML are caught too; it also outlives
    // the rig.
    fixture::QmlWarningGuard warnings;
    WindowRig rig;
    rig.SetNetworks(networks);
    QVERIFY(rig.Open(kivo::osc::OscSettings(true, 55037)));
    QCOMPARE(Child(rig.Window(), "portInput")->property("text").toString(), QString("55037"));
    for (const QString& action : actions) {
        QVERIFY2(rig.Do(action), qPrintable(action));
        // The edit window has to be gone before the next action clicks in the main window.
        if (action.startsWith("new") || action.startsWith("edit"))
            QTRY_VERIFY_WITH_TIMEOUT(!rig.Editor()->isVisible(), kWaitMs);
    }
    // Read straight after the click with no wait, so OK has to emit within the click, and only
    // once.
    QCOMPARE(rig.emitted.size(), size_t(1));
    QCOMPARE(rig.emitted[0].settings.oscEnabled, enabled);
    QCOMPARE(rig.emitted[0].settings.oscListenPort, port);
    QCOMPARE(rig.emitted[0].networks, handedOver);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.Window()->isVisible(), kWaitMs);
    QVERIFY2(warnings.Warnings().isEmpty(), qPrintable(warnings.Report()));
}

// Goes through a refused new destination, a refused edit and a refused listening port, then uses
// the same window with the limits 65535 and 0, to show that a refusal leaves it usable.
void TestOscManager::refusedPortsKeepTheWindowsOpen()
{
    fixture::QmlWarningGuard warnings;
    WindowRig rig;
    rig.SetNetworks({"A"});
    QVERIFY(rig.Open());
    QQuickItem* editMessage = Child(rig.Editor(), "portMessage");
    QQuickItem* listenMessage = Child(rig.Window(), "listenPortMessage");
    QVERIFY(editMessage && listenMessage);

    for (const QString& text : {QString("70000"), QString("-1")}) {
        QVERIFY(rig.Do("new n 1.2.3.4 " + text));
        QVERIFY(rig.Editor()->isVisible());
        QCOMPARE(editMessage->property("text").toString(), QString(OscManagerController::kPortRefusedText));
        QVERIFY(editMessage->isVisible());
        // Still only A: the refused entry did not become a row.
        QCOMPARE(rig.manager->GetNetworkModel()->rowCount(), 1);
        QVERIFY(rig.Do("cancelEdit"));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.Editor()->isVisible(), kWaitMs);
    }
    QVERIFY(rig.Do("select 0"));
    // 65536 is the first number past the range and would become 0 if it were cut to 16 bits. The
    // row keeps 9001, the port SetNetworks gave it.
    QVERIFY(rig.Do("edit n 1.2.3.4 65536"));
    QVERIFY(rig.Editor()->isVisible());
    QCOMPARE(rig.manager->GetNetworkModel()->dataStr(0, "port").toInt(), 9001);
    QVERIFY(rig.Do("cancelEdit"));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.Editor()->isVisible(), kWaitMs);

    for (const QString& text : {QString("70000"), QString("-1")}) {
        QVERIFY(rig.Do("listen " + text));
        QVERIFY(rig.Do("ok"));
        QVERIFY(rig.Window()->isVisible());
        QVERIFY(listenMessage->isVisible());
        QCOMPARE(listenMessage->property("text").toString(), QString(OscManagerController::kPortRefusedText));
    }
    // OK was clicked twice above with a refused port, and neither click handed anything over.
    QVERIFY(rig.emitted.empty());

    QVERIFY(rig.Do("new n 1.2.3.4 65535"));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.Editor()->isVisible(), kWaitMs);
    QVERIFY(rig.Do("listen 0"));
    QVERIFY(rig.Do("ok"));
    QCOMPARE(rig.emitted.size(), size_t(1));
    QCOMPARE(rig.emitted[0].settings.oscListenPort, 0);
    // NETWORK1 follows from the one row A, so the refused entries used up no ids.
    QCOMPARE(rig.emitted[0].networks.last(), QString("n|NETWORK1|1.2.3.4|65535|udp"));
    QVERIFY2(warnings.Warnings().isEmpty(), qPrintable(warnings.Report()));
}

void TestOscManager::cancelAndEscapeApplyNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
}

void TestOscManager::cancelAndEscapeApplyNothing()
{
    QFETCH(QString, how);
    fixture::QmlWarningGuard warnings;
    WindowRig rig;
    QVERIFY(rig.Open());
    QCOMPARE(rig.ListCount(), 1);
    QVERIFY(rig.Do("select 0"));
    QVERIFY(rig.Do("delete"));
    QVERIFY(rig.Do("new x 1.1.1.1 1"));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.Editor()->isVisible(), kWaitMs);
    // One deleted and one added leaves the count at 1, so the name is what proves that both edits
    // reached the list.
    QCOMPARE(rig.ListCount(), 1);
    QCOMPARE(rig.manager->GetNetworkModel()->dataStr(0, "name").toString(), QString("x"));

    if (how == "cancel") {
        QVERIFY(Click(rig.Window(), Child(rig.Window(), "cancelButton")));
    } else {
        // A key press goes to the item with focus, so the port field is given it first. Escape
        // then has to close the window even from inside a text field.
        Child(rig.Window(), "portInput")->forceActiveFocus();
        QTRY_VERIFY_WITH_TIMEOUT(rig.Window()->activeFocusItem() != nullptr, kWaitMs);
        QTest::keyClick(rig.Window(), Qt::Key_Escape);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!rig.Window()->isVisible(), kWaitMs);
    QVERIFY(rig.emitted.empty());
    QCOMPARE(rig.player->GetNetworks().size(), size_t(1));

    // One destination would also be the count if the edits had been applied, so the window is
    // opened again to read the name from the player's state.
    QVERIFY(rig.Open());
    QCOMPARE(rig.ListCount(), 1);
    QCOMPARE(rig.manager->GetNetworkModel()->dataStr(0, "name").toString(), QString("Lighting desk"));
    QVERIFY2(warnings.Warnings().isEmpty(), qPrintable(warnings.Report()));
}

void TestOscManager::exportWritesThePatchFileOrReportsTheFailure()
{
    fixture::QmlWarningGuard warnings;
    WindowRig rig;
    QVERIFY(rig.Open());
    QTemporaryDir out;
    // The space and the # matter: in a URL a bare # begins the fragment, so the export has to turn
    // the encoded URL back into a local path to find this folder.
    const QString folder = out.filePath("QLab #1");
    QDir().mkpath(folder);
    const QString path = folder + "/qlab_network_patch_definition.qlabnetwork";
    QSignalSpy errors(rig.manager.get(), &OscManagerController::error);

    QVERIFY(QMetaObject::invokeMethod(rig.Window(), "exportQLab", Q_ARG(QString, QUrl::fromLocalFile(folder).toString())));
    QVERIFY(QFile::exists(path));
    QCOMPARE(errors.count(), 0);

    // A folder that cannot be written: the error reaches the user.
    QVERIFY(QMetaObject::invokeMethod(rig.Window(), "exportQLab",
                                      Q_ARG(QString, QUrl::fromLocalFile(out.filePath("missing")).toString())));
    QCOMPARE(errors.count(), 1);
    // The signal carries the message first and the title second.
    QCOMPARE(errors[0][1].value<std::string>(), std::string(OscManagerController::kExportFailedTitle));
    QVERIFY(QString::fromStdString(errors[0][0].value<std::string>()).startsWith("Error exporting qlab: "));
    QVERIFY(!QDir(out.filePath("missing")).exists());

    // Without a player: the earlier file stays as it was.
    QFile earlier(path);
    // Known text replaces the first export, so a later truncation or rewrite would show.
    QVERIFY(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
    earlier.write("earlier\n");
    earlier.close();
    OscManagerController playerless(&rig.engine, {}, nullptr, nullptr);
    QSignalSpy playerlessErrors(&playerless, &OscManagerController::error);
    // Called on the controller directly, since this one never opens a window.
    playerless.exportQLab_(QUrl::fromLocalFile(folder).toString());
    QCOMPARE(playerlessErrors.count(), 1);
    QCOMPARE(QString::fromStdString(playerlessErrors[0][0].value<std::string>()),
             QString("Error exporting qlab: QLab File Writer has no data to write."));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier\n"));
    QVERIFY2(warnings.Warnings().isEmpty(), qPrintable(warnings.Report()));
}

void TestOscManager::indexOutsideTheListIsIgnored()
{
    WindowRig rig;
    QVERIFY(rig.Open());
    QSignalSpy changes(rig.manager->GetNetworkModel(), &QAbstractItemModel::dataChanged);
    // The demo list has one row, so 1 is the first index past the end and -1 the one before the
    // start.
    rig.manager->onEditNetwork_(1, "9.9.9.9", 1, "udp", "x", "X");
    rig.manager->onEditNetwork_(-1, "9.9.9.9", 1, "udp", "x", "X");
    QCOMPARE(changes.count(), 0);
    QCOMPARE(rig.manager->GetNetworkModel()->dataStr(0, "name").toString(), QString("Lighting desk"));
}

void TestOscManager::screenshotWithTheDemoDestination()
{
    WindowRig rig;
    QVERIFY(rig.Open());
    QCOMPARE(rig.ListCount(), 1);
    QQuickItem* list = Child(rig.Window(), "networkList");
    // The row texts are looked up through the item tree, because the list's rows are not its
    // QObject children.
    QQuickItem* first = ItemDescendant(list, "firstText");
    QQuickItem* second = ItemDescendant(list, "secondText");
    QVERIFY(first && second);
    QCOMPARE(first->property("text").toString(), QString("Lighting desk"));
    QCOMPARE(second->property("text").toString(), QString("127.0.0.1:53000, UDP"));
    QCOMPARE(rig.Window()->width(), 550);
    QCOMPARE(rig.Window()->title(), QString("OSC Manager"));
    QString path;
    QVERIFY(SaveScreenshot(rig.Window(), "osc_manager", path));
    QVERIFY(QFileInfo(path).size() > 0);
}

QTEST_MAIN(TestOscManager)
#include "tst_osc_manager.moc"
