/*
 * Exercises the output path manager through a real main window and compares the places a path
 * leaves its mark: the list model, the player's device map, the change log and the device file in
 * the show folder. PathsWindow puts a copy of the demo show in place but does not load it, so a
 * test can first write a device file or change the log format, then call Load, then act and read
 * back. Edits are invoked by name on the QML view and work on its current row. The audio devices
 * come from a static source that is replaced around each test.
 */
#include "main_window_under_test.h"

#include "dialog_controller.h"
#include "edit_model.h"
#include "musical_main_controller.h"
#include "output_paths_manager_controller.h"
#include "output_paths_model.h"
#include "output_routing.h"
#include "show_manager.h"

#include "kivo_core/editor.h"
#include "kivo_core/meta_types.h"
#include "kivo_player_core/interface.h"
#include "sfx/audio_devices.h"

#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The QML modules are linked in statically. Without these references the linker may leave the
// plugins out, and the window's QML could not find its types.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::audio::AudioDevice;
using kivo::audio::DeviceControlWin32;
using kivo::qt::OutputPathsManagerController;
using kivo::qt::OutputPathsModel;

namespace {

// An upper limit in milliseconds, not a delay: the waits that use it end as soon as their
// condition holds.
constexpr int kWaitMs = 10000;

// Each entry is the display name, then the identifier. The view is given names, while the device
// file and the player hold identifiers, so "Stage Left" on one side has to come out as "uid-left"
// on the other.
const std::vector<AudioDevice> kDevices = {{"Desk Speakers", "uid-desk"}, {"Stage Left", "uid-left"}};

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller. The "no file" row of loadWithoutFileEntry relies on this.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed check returns from this helper alone: the test is marked as failed, but its body
    // runs on after the call.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The main window on a copy of the demo show, loaded after the test had its
// say about the show folder.
class PathsWindow
{
public:
    // The window starts without a show and the demo show is just placed in its folder. Whatever a
    // test writes there before Load is therefore what the loading code finds.
    PathsWindow() : window_(&factory_, fixture::MainWindowUnderTest::Show::None) { Folder().InstallDemoShow(); }

    const fixture::UserFolder& Folder() const { return window_.Folder(); }
    kivo::qt::MusicalMainController* Main() const { return window_.Controller(); }
    // Worked out from the folder and not from a controller, because tests write this file before
    // Load.
    QString DeviceFile() const { return QDir(Folder().ShowFolder()).filePath(QStringLiteral("outputpathdevices.json")); }

    // Has to succeed before the other accessors are used, since they follow the player, routing
    // and model pointers without checking them. It can be called again on the same window to
    // reload the show, as reloadKeepsMapping does.
    bool Load() const
    {
        Main()->LoadCurrentShow_();
        return Main()->GetPlayer() && Paths();
    }
    OutputPathsManagerController* Paths() const { return Main()->GetOutputRouting()->GetOutputPaths(); }
    std::shared_ptr<OutputPathsModel> Model() const { return Paths()->GetModel(); }
    QObject* View() const { return Paths()->GetQmlObject(); }
    std::shared_ptr<Interface> Player() const { return Main()->GetPlayer(); }

    // name|device name|device id per row.
    QStringList Rows() const
    {
        QStringList rows;
        // An empty part stays visible between the bars: a path on the default device gives
        // "Monitor 2|(default)|".
        for (int row = 0; row < Model()->rowCount(); ++row)
            rows << Model()->PathName(row) + "|" + Model()->PathDeviceName(row) + "|" + Model()->PathDeviceId(row);
        return rows;
    }
    // The paths of the player's change log, name sorted.
    QStringList LoggedNames() const
    {
        QStringList names;
        for (const CL::OutputPath& path : Main()->GetShowManager()->GetEditor()->GetOutputPaths())
            names << QString::fromStdString(path.GetName());
        // Sorting makes the result independent of the editor's order. Duplicates are kept, so two
        // paths of one name give two entries.
        names.sort();
        return names;
    }
    // Created paths get an identifier the test cannot know beforehand, so it is read back from the
    // row.
    std::string IdOfRow(int row) const { return Model()->PathAt(row).GetId(); }
    std::string PlayerDevice(const std::string& id) const
    {
        // Held in a local so that find and end refer to the same container.
        const auto devices = Player()->GetOutputPathDevices();
        const auto found = devices.find(id);
        return found == devices.end() ? std::string("<none>") : found->second;
    }
    QByteArray ReadDeviceFileOrEmpty() const { return ReadAll(DeviceFile()); }
    bool NeedsSave() const { return Main()->GetEditModel() && Main()->GetEditModel()->NeedsSave(); }
    QString DialogTitle() const
    {
        // Gives an empty string when no dialog is up, so comparing with an expected title also
        // proves that a dialog is open.
        const auto* dialog = Main()->GetMessageDialogs().Current();
        return dialog && dialog->GetQmlObject() ? dialog->GetQmlObject()->property("title").toString() : QString();
    }

    // The index is passed on unchecked, which lets a test set -1 or a row past the end to see what
    // happens without a current row.
    void SelectRow(int row) const { View()->setProperty("currentIndex", row); }
    void Create(const QString& name, const QString& device) const
    {
        // The device is given by its display name, with "(default)" for no particular device. The
        // identifier is looked up on the other side of the request.
        QMetaObject::invokeMethod(View(), "createPathRequest", Q_ARG(QString, name), Q_ARG(QString, device));
    }
    void Change(int row, const QString& name, const QString& device) const
    {
        // The request carries no row, so the selection must come first; otherwise the change would
        // go to whichever row was current before.
        SelectRow(row);
        QMetaObject::invokeMethod(View(), "changePathRequest", Q_ARG(QString, name), Q_ARG(QString, device));
    }
    void Delete(int row) const
    {
        SelectRow(row);
        QMetaObject::invokeMethod(View(), "deleteOutputPath");
    }

private:
    // Must stay declared before window_, which is given its address: members are built in this
    // order and destroyed in reverse, so the factory outlives the window.
    fixture::QuietPlayerFactory factory_;
    fixture::MainWindowUnderTest window_;
};

} // namespace

// Slots ending in _data supply rows to the slot of the same name. Each row builds its own
// PathsWindow between init and cleanup, so no show, file or device choice carries over from one
// row to the next.
class TestOutputPaths : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before each test function and each data row, thus before any window is built. The
        // results then do not depend on the audio hardware of the machine.
        DeviceControlWin32::SetDeviceSource([] { return kDevices; });
    }
    // Also runs after a failed test, so the fake list does not outlive the test that needed it.
    void cleanup() { DeviceControlWin32::SetDeviceSource({}); }

    void uniqueName_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("expected");

        QTest::newRow("no paths") << QStringList{} << "Monitor" << "Monitor";
        // The bare name counts as number 1, which makes the next one 2.
        QTest::newRow("one of the name") << QStringList{"Monitor"} << "Monitor" << "Monitor 2";
        // The new number is one above the highest found, not the first gap: with "Monitor" and
        // "Monitor 4" the answer is 5 although 2 and 3 are free. The next row shows that the order
        // of the names does not matter.
        QTest::newRow("numbered after") << QStringList{"Monitor 4", "Monitor"} << "Monitor" << "Monitor 5";
        QTest::newRow("numbered before") << QStringList{"Monitor", "Monitor 4"} << "Monitor" << "Monitor 5";
        // The bare name is free here, yet a numbered relative is enough to continue the count: 2
        // gives 3.
        QTest::newRow("only numbered") << QStringList{"Monitor 2"} << "Monitor" << "Monitor 3";
        // Near misses that must not count: a longer word, a letter after the number, two spaces
        // before it and a space behind it. With nothing counted the request comes back unchanged.
        QTest::newRow("not counted") << QStringList{"Monitors", "Monitor 2b", "Monitor  3", "Monitor 3 "} << "Monitor"
                                     << "Monitor";
        // One whitespace character of another kind does separate name and number, so 6 and 7 are
        // both read and 8 follows.
        QTest::newRow("tab and line feed") << QStringList{"Monitor\t6", "Monitor\n7"} << "Monitor" << "Monitor 8";
        // Read as a regular expression, the brackets would form a group and the name would not
        // match itself, so no number would be added.
        QTest::newRow("brackets as text") << QStringList{"Front (L)"} << "Front (L)" << "Front (L) 2";
        // Read as a regular expression, the dot would match the underscore and the result would
        // wrongly be "Front.L 2".
        QTest::newRow("dot as text") << QStringList{"Front_L"} << "Front.L" << "Front.L";
        // 2147483647 is the largest signed 32-bit value, so adding one needs a wider type.
        QTest::newRow("past 32 bits") << QStringList{"Monitor 2147483647"} << "Monitor" << "Monitor 2147483648";
        // The result is the largest signed 64-bit value, the last number that can be given out.
        QTest::newRow("largest counted") << QStringList{"Monitor 9223372036854775806"} << "Monitor"
                                         << "Monitor 9223372036854775807";
        // The first number has no successor in 64 bits and the second does not fit at all. Both
        // are passed over, which leaves the bare name and gives 2.
        QTest::newRow("too large skipped") << QStringList{"Monitor 9223372036854775807", "Monitor 99999999999999999999",
                                                          "Monitor"}
                                           << "Monitor" << "Monitor 2";
    }

    void uniqueName()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, requested);
        QFETCH(QString, expected);
        std::vector<std::string> rows;
        for (const QString& name : names)
            rows.push_back(name.toStdString());
        QCOMPARE(QString::fromStdString(OutputPathsManagerController::MakeUniquePathName(rows, requested.toStdString())),
                 expected);
    }

    void modelSignals()
    {
        OutputPathsModel model;
        QSignalSpy added(&model, &OutputPathsModel::AddOutputPathSignal);
        QSignalSpy changed(&model, &OutputPathsModel::dataChanged);
        QSignalSpy inserted(&model, &OutputPathsModel::rowsInserted);
        // Roles start at Qt::UserRole + 1, which is 257. QML binds to the names, so the pairing of
        // number and name is checked as well as the data.
        QCOMPARE(model.roleNames().value(257), QByteArray("path_name"));
        QCOMPARE(model.roleNames().value(260), QByteArray("path_device_id"));

        // The arguments are identifier, name, device identifier and device name, as the role
        // checks below bear out.
        model.AddOrReplacePath(CL::OutputPath("a", "A", "d", "D"));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(added.count(), 1);
        // The same identifier replaces its row, quietly but for dataChanged.
        model.AddOrReplacePath(CL::OutputPath("a", "A2", "e", "E"));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(added.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.data(model.index(0), 257).toString(), QString("A2"));
        QCOMPARE(model.data(model.index(0), 259).toString(), QString("E"));
        // 261 lies just past the device identifier's role and must give an invalid value, not an
        // empty string.
        QVERIFY(!model.data(model.index(0), 261).isValid());

        // setData announces without dataChanged; rows out of range are refused.
        QVERIFY(model.setData(model.index(0), QVariant::fromValue(CL::OutputPath("a", "A3"))));
        // The add signal fires for a replaced row too on this route, unlike with AddOrReplacePath,
        // which left its count at 1 above.
        QCOMPARE(added.count(), 2);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!model.setData(model.index(1), QVariant::fromValue(CL::OutputPath("b", "B"))));
        QVERIFY(!model.setData(model.index(-1), QVariant::fromValue(CL::OutputPath("b", "B"))));
        QCOMPARE(model.rowCount(), 1);
        // Reading a name past the end gives an empty string.
        QCOMPARE(model.PathName(5), QString());

        // The last row is announced while it is still there.
        int rowsWhenAnnounced = -1;
        connect(&model, &OutputPathsModel::RemoveOutputPathSignal, this,
                [&](const CL::OutputPath& path) {
                    // The slot runs inside the emission, so the count is the one at that very
                    // moment: 1 means the row is still there, 0 would mean it had gone, and the
                    // initial -1 that the signal did not come.
                    rowsWhenAnnounced = model.rowCount();
                    QCOMPARE(path.GetId(), std::string("a"));
                });
        model.RemovePathAt(0);
        QCOMPARE(rowsWhenAnnounced, 1);
        QCOMPARE(model.rowCount(), 0);
    }

    // The file names devices by path identifier; the paths come in under
    // their names.
    void loadAppliesDeviceFile()
    {
        PathsWindow window;
        WriteAll(window.DeviceFile(), "{\"outputpaths\":[{\"id\":\"main\",\"hwid\":\"uid-left\"}]}");
        QVERIFY(window.Load());
        // The file supplied just the identifier: "Main" comes from the show and "Stage Left" from
        // looking up uid-left in the device list.
        QCOMPARE(window.Rows(), QStringList{"Main|Stage Left|uid-left"});
        QCOMPARE(window.View()->property("deviceList").toStringList(),
                 (QStringList{"(default)", "Desk Speakers", "Stage Left"}));
        QCOMPARE(window.View()->property("currentIndex").toInt(), 0);
        QCOMPARE(window.PlayerDevice("main"), std::string("uid-left"));
        // Applying stored devices during a load must not count as an edit, or a freshly opened
        // show would ask to be saved.
        QVERIFY(!window.NeedsSave());
        QVERIFY(!window.View()->property("visible").toBool());
    }

    void loadWithoutFileEntry_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("logged");
        // A well-formed entry for the demo show's path, used below to show that it is ignored when
        // the file is too long.
        const QByteArray main("{\"outputpaths\":[{\"id\":\"main\",\"hwid\":\"uid-left\"}]}");
        // An empty array tells the test to write no file at all.
        QTest::newRow("no file") << QByteArray() << QString();
        QTest::newRow("no entry") << QByteArray("{\"outputpaths\":[{\"id\":\"other\",\"hwid\":\"uid-left\"}]}")
                                  << QString();
        // The device is well formed but not in kDevices, as when an interface is unplugged.
        QTest::newRow("unknown device") << QByteArray("{\"outputpaths\":[{\"id\":\"main\",\"hwid\":\"uid-gone\"}]}")
                                        << QString();
        QTest::newRow("bad file") << QByteArray("{\"outputpaths\":7}") << "is not a list";
        // 240 KB that a recursive parser cannot get through on the main
        // thread's stack.
        QTest::newRow("nested 120000 deep")
            << "{\"outputpaths\":" + QByteArray(120000, '[') + QByteArray(120000, ']') + "}" << "is not an object";
        // Spaces after the closing brace are valid JSON, so the length is the one thing wrong with
        // this file. The entry must still not be applied.
        QTest::newRow("past the size cap") << main + QByteArray(5 * 1024 * 1024, ' ') << "bytes long, more than the";
    }

    void loadWithoutFileEntry()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, logged);
        PathsWindow window;
        if (!file.isEmpty())
            WriteAll(window.DeviceFile(), file);
        std::ostringstream log;
        // Errors go to std::cerr, which is redirected for the load alone. It is restored before
        // the first check, because a failing check returns and would leave the stream pointing at
        // a destroyed buffer.
        std::streambuf* const previous = std::cerr.rdbuf(log.rdbuf());
        const bool loaded = window.Load();
        std::cerr.rdbuf(previous);
        QVERIFY(loaded);
        if (!logged.isEmpty())
            QVERIFY2(QString::fromStdString(log.str()).contains(logged), log.str().c_str());
        QCOMPARE(window.Model()->rowCount(), 1);
        QCOMPARE(window.Model()->PathName(0), QString("Main"));
        QCOMPARE(window.Model()->PathDeviceName(0), QString());
        // An unknown identifier is still handed to the player, while the model has no name to show
        // for it. In the other rows the path ends up with no device.
        const std::string expected = file.contains("uid-gone") ? "uid-gone" : "";
        QCOMPARE(window.PlayerDevice("main"), expected);
        // Loading must leave the file byte for byte as it was, even one it refused, so a device
        // that is away for now is not forgotten.
        QCOMPARE(window.ReadDeviceFileOrEmpty(), file);
    }

    void createEditDelete()
    {
        PathsWindow window;
        QVERIFY(window.Load());
        QVERIFY(!window.NeedsSave());

        window.Create("Monitor", "Stage Left");
        QCOMPARE(window.Model()->rowCount(), 2);
        const std::string id = window.IdOfRow(1);
        // The length of a UUID in text form without braces: 32 digits and 4 hyphens.
        QCOMPARE(id.size(), std::size_t(36));
        QVERIFY(id.find('{') == std::string::npos);
        QCOMPARE(window.Rows().at(1), QString("Monitor|Stage Left|uid-left"));
        QCOMPARE(window.PlayerDevice(id), std::string("uid-left"));
        QCOMPARE(window.LoggedNames(), (QStringList{"Main", "Monitor"}));
        QVERIFY(window.NeedsSave());
        QVERIFY(window.Main()->GetEditModel()->NeedsUpload());
        const QByteArray written = ReadAll(window.DeviceFile());
        // Compared as raw bytes, so the order of the keys and the lack of spaces are part of what
        // is checked.
        QVERIFY(written.contains(("{\"id\":\"" + id + "\",\"hwid\":\"uid-left\"}").c_str()));
        // The whole mapping is written, not just the new path: the untouched one appears with an
        // empty device.
        QVERIFY(written.contains("{\"id\":\"main\",\"hwid\":\"\"}"));

        // The default entry: no device identifier, "(default)" shown.
        window.Create("Monitor", "(default)");
        // The name was taken by the path created above, so creation numbers it.
        QCOMPARE(window.Rows().at(2), QString("Monitor 2|(default)|"));
        QCOMPARE(window.PlayerDevice(window.IdOfRow(2)), std::string());

        // A rename to another path's name is allowed.
        window.Change(2, "Main", "Desk Speakers");
        // Names are made unique on creation but not on renaming. Paths are told apart by
        // identifier, so two called "Main" can coexist.
        QCOMPARE(window.Rows().at(2), QString("Main|Desk Speakers|uid-desk"));
        QCOMPARE(window.PlayerDevice(window.IdOfRow(2)), std::string("uid-desk"));
        QCOMPARE(window.LoggedNames(), (QStringList{"Main", "Main", "Monitor"}));
        QVERIFY(ReadAll(window.DeviceFile()).contains("\"hwid\":\"uid-desk\""));

        // Deleting is announced before the row goes; the file keeps the entry.
        const QByteArray beforeDelete = ReadAll(window.DeviceFile());
        window.Delete(1);
        QCOMPARE(window.Model()->rowCount(), 2);
        QCOMPARE(window.PlayerDevice(id), std::string("<none>"));
        QCOMPARE(window.LoggedNames(), (QStringList{"Main", "Main"}));
        // The leftover entry does no harm to a later load, which ignores identifiers the show does
        // not have.
        QCOMPARE(ReadAll(window.DeviceFile()), beforeDelete);

        // No current row: nothing changes.
        window.Change(-1, "Nobody", "Stage Left");
        window.Change(7, "Nobody", "Stage Left");
        window.Delete(-1);
        QCOMPARE(window.Model()->rowCount(), 2);
        QVERIFY(!window.Rows().join(",").contains("Nobody"));
    }

    // A device choice belongs to this machine: it reaches the player and the
    // file, and leaves the change log alone.
    void deviceChangeIsNoLogEdit()
    {
        PathsWindow window;
        QVERIFY(window.Load());
        // The name is repeated unchanged, which makes this a pure device choice and not a rename.
        window.Change(0, "Main", "Desk Speakers");
        QCOMPARE(window.Rows(), QStringList{"Main|Desk Speakers|uid-desk"});
        QCOMPARE(window.PlayerDevice("main"), std::string("uid-desk"));
        QVERIFY(!window.NeedsSave());
        QCOMPARE(ReadAll(window.DeviceFile()), QByteArray("{\"outputpaths\":[{\"id\":\"main\",\"hwid\":\"uid-desk\"}]}"));
    }

    void reloadKeepsMapping()
    {
        PathsWindow window;
        QVERIFY(window.Load());
        window.Create("Main", "Stage Left");
        // Creation turned the taken name into "Main 2"; this renames it back. With two equal
        // names, a mapping kept by name instead of identifier would mix up the devices.
        window.Change(1, "Main", "Stage Left");
        window.Change(0, "Main", "Desk Speakers");
        const std::string second = window.IdOfRow(1);
        // Until saved, the second path is a pending edit, and the reload below is meant to find it
        // in the stored log.
        window.Main()->onSaveButton();
        QVERIFY(!window.NeedsSave());

        QVERIFY(window.Load());
        QStringList rows = window.Rows();
        // The order after a reload is not part of the check, which is also why the second path's
        // identifier was noted beforehand.
        rows.sort();
        QCOMPARE(rows, (QStringList{"Main|Desk Speakers|uid-desk", "Main|Stage Left|uid-left"}));
        QCOMPARE(window.PlayerDevice("main"), std::string("uid-desk"));
        QCOMPARE(window.PlayerDevice(second), std::string("uid-left"));
    }

    void readOnlyLogRefuses_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("create") << "create";
        QTest::newRow("rename") << "rename";
        QTest::newRow("delete") << "delete";
    }

    void readOnlyLogRefuses()
    {
        QFETCH(QString, action);
        PathsWindow window;
        // Has to be set before Load. The check on ChangelogIsReadOnly below confirms that this
        // format puts the editor in the state the test needs.
        window.Folder().SetChangeLogFormat(QStringLiteral("1.1"));
        WriteAll(window.DeviceFile(), "{\"outputpaths\":[{\"id\":\"main\",\"hwid\":\"uid-left\"}]}");
        QVERIFY(window.Load());
        QVERIFY(window.Main()->GetShowManager()->GetEditor()->ChangelogIsReadOnly());
        const QByteArray file = ReadAll(window.DeviceFile());

        if (action == "create")
            window.Create("Monitor", "Desk Speakers");
        else if (action == "rename")
            window.Change(0, "Renamed", "Desk Speakers");
        else
            window.Delete(0);

        QCOMPARE(window.DialogTitle(), QString("Edit Failed"));
        // The rename row asks for another device in the same request. It must be refused as a
        // whole: the device stays uid-left instead of being changed without the name.
        QCOMPARE(window.Rows(), QStringList{"Main|Stage Left|uid-left"});
        QCOMPARE(window.LoggedNames(), QStringList{"Main"});
        QCOMPARE(window.PlayerDevice("main"), std::string("uid-left"));
        // Shows that a refused creation left no entry behind in the player.
        QCOMPARE(window.Player()->GetOutputPathDevices().size(), std::size_t(1));
        QCOMPARE(ReadAll(window.DeviceFile()), file);
        QVERIFY(!window.NeedsSave());

        // Still up, and the device of a path may still be chosen.
        window.Change(0, "Main", "Desk Speakers");
        QCOMPARE(window.PlayerDevice("main"), std::string("uid-desk"));
        QCOMPARE(window.Rows(), QStringList{"Main|Desk Speakers|uid-desk"});
    }

    void unwritableFileIsReported()
    {
        PathsWindow window;
        QVERIFY(window.Load());
        // Opening a folder for writing fails for every user, whereas file permissions would not
        // stop a test run as root.
        QVERIFY(QDir().mkpath(window.DeviceFile())); // a folder where the file goes
        window.Create("Monitor", "Stage Left");
        QCOMPARE(window.DialogTitle(), QString(OutputPathsManagerController::kSaveFailedTitle));
        // A failed write does not undo the creation: the path stays in the list and the player
        // uses its device for this session.
        QCOMPARE(window.Model()->rowCount(), 2);
        QCOMPARE(window.PlayerDevice(window.IdOfRow(1)), std::string("uid-left"));
    }

    // The window's own controls, as the user works them.
    void pathToolThroughTheWindow()
    {
        PathsWindow window;
        QVERIFY(window.Load());
        window.Main()->ShowOutputPaths_();
        auto* view = qobject_cast<QQuickWindow*>(window.View());
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowExposed(view, kWaitMs));
        // The same tool object serves for creating and editing, so one lookup is enough and its
        // title tells the two modes apart.
        auto* tool = view->findChild<QObject*>(QStringLiteral("outputPathTool"));
        QVERIFY(tool);

        QMetaObject::invokeMethod(view, "openNewPath");
        QVERIFY(tool->property("visible").toBool());
        QCOMPARE(tool->property("title").toString(), QString("Create Output Path"));
        QCOMPARE(tool->property("pathDevice").toString(), QString("(default)"));
        tool->setProperty("pathName", "Front (L)");
        // The argument is wrapped in a QVariant because an untyped QML function parameter has that
        // type; with a plain QString the method would not be found.
        QMetaObject::invokeMethod(tool, "selectDevice", Q_ARG(QVariant, QString("Stage Left")));
        QMetaObject::invokeMethod(tool, "accept");
        // Polled, so the test does not depend on the row being added within the accept call.
        QTRY_COMPARE_WITH_TIMEOUT(window.Model()->rowCount(), 2, kWaitMs);
        QCOMPARE(window.Rows().at(1), QString("Front (L)|Stage Left|uid-left"));

        window.SelectRow(1);
        // Fills the tool from the current row, so the row has to be selected first.
        QMetaObject::invokeMethod(view, "openEditPath");
        QCOMPARE(tool->property("title").toString(), QString("Edit Output Path"));
        QCOMPARE(tool->property("pathName").toString(), QString("Front (L)"));
        QCOMPARE(tool->property("pathDevice").toString(), QString("Stage Left"));
        // A device the list does not hold leaves the choice where it was.
        QMetaObject::invokeMethod(tool, "selectDevice", Q_ARG(QVariant, QString("Not Here")));
        QCOMPARE(tool->property("pathDevice").toString(), QString("Stage Left"));
        tool->setProperty("pathName", "Front");
        QMetaObject::invokeMethod(tool, "accept");
        QTRY_COMPARE_WITH_TIMEOUT(window.Rows().at(1), QString("Front|Stage Left|uid-left"), kWaitMs);
    }
};

// The test class is declared in a .cpp file, so its moc output must be included below for its
// signals and slots to link.
QTEST_MAIN(TestOutputPaths)
#include "tst_output_paths.moc"
