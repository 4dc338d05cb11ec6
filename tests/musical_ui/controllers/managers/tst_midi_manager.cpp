/*
 * Drives the MIDI Manager window with key presses and mouse clicks, then compares what the QML
 * items show, what the player holds and which sources the scripted MIDI system was asked to open.
 * Several tests build a WindowRig, prepare its player or script, and then call Open; that order
 * matters, because opening the window fills the rows from the player and can itself open a source.
 * Two tests go through the main window instead, where the manager is replaced on a second opening
 * and dropped on a new show load. Effects that arrive through the event loop are waited for before
 * they are compared.
 */
#include "main_window_under_test.h"
#include "qml_warning_guard.h"
#include "scripted_midi.h"

#include "app_settings.h"
#include "midi_manager_command_controller.h"
#include "midi_manager_controller.h"
#include "qml_engine_setup.h"
#include "show_manager.h"
#include "string_value_list_model.h"

#include "kivo_player_core/interface.h"
#include "kivo_player_core/pellora2_interface.h"

#include <QColor>
#include <QDir>
#include <QMap>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QtMath>
#include <QtQml/qqmlextensionplugin.h>

#include <iostream>
#include <memory>
#include <sstream>

// A statically linked QML plugin has to be referenced from the program; without these lines the
// linker can drop both plugins and their QML imports fail at load.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::MidiManagerCommandController;
using kivo::qt::MidiManagerController;
namespace mc = midi_commands;

namespace {

// Upper limit in milliseconds for one wait. The waits return as soon as their condition holds, so
// a generous value costs time only when a test fails.
constexpr int kWaitMs = 10000;
// Status byte 0x93 is Note On (0x90) on zero-based channel 3, which the window shows as "4"; then
// note 60 and velocity 100. Once learned, Held gives "0x90 3 60" and the row shows indices 0, 3,
// 60.
const std::vector<uint8_t> kNoteOnChannel4{0x93, 60, 100};

// Standard output while it lives.
class CoutCapture
{
public:
    // rdbuf with an argument installs the new buffer and returns the old one, so a single
    // expression starts the capture and saves what has to be restored.
    CoutCapture() : previous_(std::cout.rdbuf(text_.rdbuf())) {}
    // Runs before the members are destroyed, so std::cout never points at the buffer of a dead
    // text_.
    ~CoutCapture() { std::cout.rdbuf(previous_); }
    QString Text() const { return QString::fromStdString(text_.str()); }

private:
    // Has to stay declared before previous_: members are initialized in this order, and the
    // initializer of previous_ already uses this buffer.
    std::stringstream text_;
    std::streambuf* previous_;
};

// Looks a descendant up by its objectName. A null root gives null, so a failed lookup can be
// passed straight in; a name that is not found gives null too, and the caller has to check before
// using it.
QQuickItem* Child(QObject* root, const char* name)
{
    if (!root)
        return nullptr;
    // Both trees of a window are tried: findChild follows QObject parents, and an item may be
    // reachable only from the content item.
    if (auto* window = qobject_cast<QQuickWindow*>(root)) {
        if (auto* item = window->findChild<QQuickItem*>(QLatin1String(name)))
            return item;
        return window->contentItem()->findChild<QQuickItem*>(QLatin1String(name));
    }
    return root->findChild<QQuickItem*>(QLatin1String(name));
}

void Click(QQuickWindow* window, QQuickItem* item)
{
    // QVERIFY leaves just this helper on failure; the test is marked failed, but the calling
    // function carries on with its next line.
    QVERIFY(item);
    // Mouse events take window coordinates, so the centre of the item is mapped to the scene
    // first.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// Null for a null box or one without a popup in "choices". Callers that read a property from the
// result need a real box.
QObject* Popup(QQuickItem* combo)
{
    return combo ? combo->property("choices").value<QObject*>() : nullptr;
}

// Opens the box's list with Space, walks to the row with the arrow keys and
// confirms it with Return, as a keyboard user does. Unless the choice may be
// put back, the box must show the row then.
bool ChooseRow(QQuickWindow* window, QQuickItem* combo, int row, bool mayBePutBack = false)
{
    // The box wraps an inner control, and that control is what takes focus and keys. A disabled
    // one is refused here, so a row that is waiting to learn cannot be changed this way.
    auto* control = combo ? combo->property("comboControl").value<QQuickItem*>() : nullptr;
    if (!control || !control->isEnabled())
        return false;
    // Key clicks go to the item with active focus; sent before the focus has arrived, Space would
    // reach some other item.
    control->forceActiveFocus();
    if (!QTest::qWaitFor([control] { return control->hasActiveFocus(); }, kWaitMs))
        return false;
    QTest::keyClick(window, Qt::Key_Space);
    if (!QTest::qWaitFor([combo] { return Popup(combo)->property("opened").toBool(); }, kWaitMs))
        return false;
    auto* list = Popup(combo)->property("contentItem").value<QQuickItem*>();
    // The highlighted row, or -1 when there is none. From -1 to row 2 the first loop presses Down
    // three times: -1 to 0, 0 to 1, 1 to 2. From 3 to row 1 the second loop presses Up twice. For
    // a row of 0 or more, at most one of the loops presses anything.
    const int from = list->property("currentIndex").toInt();
    for (int step = from; step < row; ++step)
        QTest::keyClick(window, Qt::Key_Down);
    for (int step = std::max(from, 0); step > row; --step)
        QTest::keyClick(window, Qt::Key_Up);
    QTest::keyClick(window, Qt::Key_Return);
    // The index is read after the list has closed, when the choice has been taken. A source that
    // fails to open sends the box back to another row, and for such a pick the closing alone
    // counts as success.
    return QTest::qWaitFor([combo] { return !Popup(combo)->property("opened").toBool(); }, kWaitMs)
        && (mayBePutBack || combo->property("currentIndex").toInt() == row);
}

// What the player holds for a command: "0x90 3 60", or "" for nothing.
QString Held(const Interface& player, int command)
{
    // A copy of the map, so the entry found below stays valid while it is read.
    const auto learned = player.GetLearnedCommands();
    const auto entry = learned.find(static_cast<uint8_t>(command));
    if (entry == learned.end())
        return QString();
    // Status is written in hexadecimal, channel and note in decimal, and the channel stays
    // zero-based: 0x90, 3, 60 becomes "0x90 3 60", although the window shows that channel as "4".
    return QString("0x%1 %2 %3").arg(entry->second.status, 0, 16).arg(entry->second.channel).arg(entry->second.note);
}

// Without KIVO_TEST_OUTPUT_DIR nothing is written and the result is true, so a plain test run does
// not fail. With it, false means that the picture could not be saved.
bool SaveScreenshot(QQuickWindow* window, const QString& name)
{
    const QByteArray out = qgetenv("KIVO_TEST_OUTPUT_DIR");
    if (out.isEmpty())
        return true;
    const QString folder = QString::fromLocal8Bit(out) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return window->grabWindow().save(folder + "/" + name + ".png");
}

// The MIDI Manager window of a player of the demo show that listens to a
// scripted MIDI system; the window is made when the test asks.
class WindowRig
{
public:
    // Builds everything except the window, so a test can still set learned commands, open a source
    // or make sources fail before Open.
    explicit WindowRig(std::vector<std::string> sources = {"Keys", "Pads"})
        : script(std::make_shared<fixture::MidiScript>(std::move(sources)))
    {
        // The demo show is put in place before the player is given its folder.
        folder.InstallDemoShow();
        kivo::player::PlayerOptions options;
        options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
        // The rig and the player's MIDI input share one script. That is how FailOpening and
        // SetSources still take effect, and Opens can still be read, after the options have been
        // moved into the player.
        options.midi = std::make_unique<fixture::ScriptedMidiInput>(script);
        player = std::make_shared<kivo::Pellora2Interface>(folder.ShowFolder().toStdString(),
                                                           folder.UserDataFolder().toStdString(), nullptr,
                                                           std::move(options));
        show = std::make_shared<kivo::ShowManager>(player);
        // The engine must know where the modules are before the controller loads any QML with it.
        kivo::qt::AddModuleImportPath(engine);
        settings = std::make_shared<kivo::AppSettings>(
            kivo::AppSettings::OpenStore(QDir(folder.UserDataFolder()).filePath("general_settings.kivo")));
    }
    ~WindowRig()
    {
        // The window goes first, while the engine, the show and a running player are still there
        // for it.
        manager.reset();
        player->Shutdown();
        // Objects released with deleteLater normally wait for the event loop. Delivering those
        // deletions here destroys them before the engine and the other members go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Makes a new controller and shows its window. False means that the QML gave no window or that
    // it was not exposed in time. Window and RowView dereference the manager, so they may be
    // called only after this.
    bool Open()
    {
        manager = std::make_unique<MidiManagerController>(&engine, show, settings, nullptr);
        manager->ShowWindow();
        if (!Window())
            return false;
        // What a window manager is told when the window is mapped.
        shownHeights = {Window()->height(), Window()->minimumHeight(), Window()->maximumHeight()};
        return QTest::qWaitForWindowExposed(Window(), kWaitMs);
    }
    QQuickWindow* Window() const { return qobject_cast<QQuickWindow*>(manager->GetQmlObject()); }
    // The QML item for one command, or null when the manager has no row for it.
    QQuickItem* RowView(int command) const
    {
        MidiManagerCommandController* row = manager->Row(command);
        return row ? qobject_cast<QQuickItem*>(row->GetQmlObject()) : nullptr;
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlasts the player,
    // the settings and the engine that were set up with it. Keep it at the top.
    fixture::UserFolder folder;
    std::shared_ptr<fixture::MidiScript> script;
    std::shared_ptr<Interface> player;
    std::shared_ptr<kivo::ShowManager> show;
    QQmlEngine engine;
    std::shared_ptr<kivo::AppSettings> settings;
    std::unique_ptr<MidiManagerController> manager;
    // Height, minimum and maximum height as they stood right after ShowWindow, before the event
    // loop had a chance to correct them.
    QList<int> shownHeights;
};

// The item's rectangle in scene coordinates, which makes items from different parents comparable
// and gives mouse clicks their target.
QRectF SceneRect(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The rows an open box's list has made, by their index.
QMap<int, QQuickItem*> ListRows(QQuickItem* combo)
{
    QMap<int, QQuickItem*> rows;
    auto* list = Popup(combo)->property("contentItem").value<QQuickItem*>();
    auto* content = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!content)
        return rows;
    // The list's content item can hold more than rows. Children without a valid "index" property
    // are passed over, as are hidden ones. A list view makes rows only around its visible part, so
    // a long list such as the notes appears here in part.
    for (QQuickItem* row : content->childItems()) {
        const QVariant index = row->property("index");
        if (index.isValid() && row->isVisible())
            rows.insert(index.toInt(), row);
    }
    return rows;
}

QString RowText(QQuickItem* listRow)
{
    // The text is read from the first child of the row's content item; a row built differently
    // gives an empty string.
    auto* content = listRow->property("contentItem").value<QQuickItem*>();
    return content && !content->childItems().isEmpty() ? content->childItems().first()->property("text").toString()
                                                        : QString();
}

// Opens the box's list by a click and clicks the row with the given index.
bool ClickRow(QQuickWindow* window, QQuickItem* combo, int row)
{
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, SceneRect(combo).center().toPoint());
    // The rows are made after the list opens, so the wanted one has to be awaited. Nothing scrolls
    // here: a row far down the list may never be made, and the wait then ends in false.
    if (!QTest::qWaitFor([combo, row] { return ListRows(combo).contains(row); }, kWaitMs))
        return false;
    QQuickItem* listRow = ListRows(combo).value(row);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, SceneRect(listRow).center().toPoint());
    // Confirms just that the list closed. Whether the choice was taken is for the caller to check.
    return QTest::qWaitFor([combo] { return !Popup(combo)->property("opened").toBool(); }, kWaitMs);
}

QList<int> ShownIndices(QQuickItem* row)
{
    // Same order as the data columns: status, channel, note. An empty row reads 3, -1, -1. The
    // boxes are not checked for null, so the item must be a command row.
    return {Child(row, "statusBox")->property("currentIndex").toInt(),
            Child(row, "channelBox")->property("currentIndex").toInt(),
            Child(row, "noteBox")->property("currentIndex").toInt()};
}

// Converted to QList<int> because QCOMPARE needs the same type on both sides and the expected
// lists come from the test data in that form.
QList<int> Opens(const fixture::MidiScript& script)
{
    QList<int> opens;
    for (unsigned index : script.Opens())
        opens << static_cast<int>(index);
    return opens;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test of
// its own: it supplies the rows for the slot of the same name, which then runs once for each row.
class TestMidiManager : public QObject
{
    Q_OBJECT

private slots:
    void row_sends_only_complete_commands_the_user_chose_data();
    void row_sends_only_complete_commands_the_user_chose();
    void source_list_and_lamp_follow_the_player_data();
    void source_list_and_lamp_follow_the_player();
    void row_failure_is_reported_as_an_error();
    void window_shows_every_row_at_once();
    void every_control_answers_the_mouse();
    void learning_through_the_main_window();
    void manager_window_lives_with_the_show();
};

void TestMidiManager::row_sends_only_complete_commands_the_user_chose_data()
{
    QTest::addColumn<QList<int>>("learned");   // status, channel, note; empty: none
    QTest::addColumn<QList<int>>("shownFirst"); // status, channel, note rows
    QTest::addColumn<QStringList>("actions");  // "<box> <row>", or "quiet" for a fill while initializing
    QTest::addColumn<QStringList>("heldAfter"); // what the player holds after each action
    QTest::addColumn<QList<int>>("shownLast");

    // Statuses listed: Note On, Control Change, Program Change; 3 is none.
    QTest::newRow("channel 16 shows last, the first sends channel 0")
        << QList<int>{0x90, 15, 60} << QList<int>{0, 15, 60} << QStringList{"channelBox 0"}
        << QStringList{"0x90 0 60"} << QList<int>{0, 0, 60};
    // Note 64 alone leaves status and channel unset, and channel row 2 still leaves the status, so
    // the player holds nothing twice. Status row 1 completes the set, and 0xb0, 2, 64 goes out
    // together.
    QTest::newRow("a note alone sends nothing, the third value completes")
        << QList<int>{} << QList<int>{3, -1, -1} << QStringList{"noteBox 64", "channelBox 2", "statusBox 1"}
        << QStringList{"", "", "0xb0 2 64"} << QList<int>{1, 2, 64};
    // The row starts complete, so a single change is enough: the note goes from 5 to 9 and the
    // player gets 0xC0 and channel 1 again with it.
    QTest::newRow("one changed value resends all three")
        << QList<int>{0xC0, 1, 5} << QList<int>{2, 1, 5} << QStringList{"noteBox 9"} << QStringList{"0xc0 1 9"}
        << QList<int>{2, 1, 9};
    // Indices 0, 1, 2 would make a complete command, yet the player still holds nothing: while
    // "initializing" is set the boxes change without sending.
    QTest::newRow("nothing is sent while the row is initializing")
        << QList<int>{} << QList<int>{3, -1, -1} << QStringList{"quiet"} << QStringList{""}
        << QList<int>{0, 1, 2};
}

void TestMidiManager::row_sends_only_complete_commands_the_user_chose()
{
    QFETCH(QList<int>, learned);
    QFETCH(QList<int>, shownFirst);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, heldAfter);
    QFETCH(QList<int>, shownLast);

    fixture::QmlWarningGuard warnings;
    WindowRig rig;
    // Has to come before Open, since the row is expected to show these values as soon as the
    // window is there.
    if (!learned.isEmpty())
        rig.player->SetMidiCommand(mc::Play, learned[0], learned[1], learned[2]);
    QVERIFY(rig.Open());
    QCOMPARE(rig.manager->RowCount(), rig.player->GetCommandNames().size());
    QQuickItem* row = rig.RowView(mc::Play);
    QVERIFY(row);
    QCOMPARE(Child(row, "commandName")->property("text").toString(), QString("Play"));
    // Three statuses are listed, at indices 0 to 2, which is why index 3 can stand for none.
    QCOMPARE(Child(row, "statusBox")->property("count").toInt(), 3);
    QCOMPARE(ShownIndices(row), shownFirst);
    QCOMPARE(row->property("learnedCommand").toBool(), !learned.isEmpty());
    if (shownFirst[1] == 15)
        QCOMPARE(Child(row, "channelBox")->property("displayText").toString(), QString("16"));

    for (int i = 0; i < actions.size(); ++i) {
        const QStringList action = actions[i].split(' ');
        if (action[0] == "quiet") {
            // The flag must be set before the first index changes and cleared after the last;
            // otherwise the third value would complete the command and send it.
            row->setProperty("initializing", true);
            row->setProperty("midiStatusIndex", 0);
            row->setProperty("channelIndex", 1);
            row->setProperty("midiNoteIndex", 2);
            row->setProperty("initializing", false);
        } else {
            QVERIFY2(ChooseRow(rig.Window(), Child(row, qPrintable(action[0])), action[1].toInt()),
                     qPrintable(actions[i]));
        }
        // Checked after each action, not just at the end, so a command sent too early is caught.
        // An absent command gives a null QString, which compares equal to the "" in the data.
        QCOMPARE(Held(*rig.player, mc::Play), heldAfter[i]);
    }
    QCOMPARE(ShownIndices(row), shownLast);
    // Choosing values leaves the lamp as it was.
    QCOMPARE(row->property("learnedCommand").toBool(), !learned.isEmpty());
    QVERIFY2(warnings.Warnings().isEmpty(), qPrintable(warnings.Report()));
}

void TestMidiManager::source_list_and_lamp_follow_the_player_data()
{
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<int>("openBefore"); // -1: none
    QTest::addColumn<QList<int>>("failing");
    QTest::addColumn<int>("sourcesAtPick"); // -1: as listed
    QTest::addColumn<int>("pick");          // -1: no pick
    QTest::addColumn<QList<int>>("opens");  // every open the player asked, the test's own first
    QTest::addColumn<QString>("line");      // in standard output
    QTest::addColumn<bool>("lamp");
    QTest::addColumn<int>("index");

    const QStringList two{"Keys", "Pads"};
    QTest::newRow("none open: the first opens and the lamp lights")
        << two << -1 << QList<int>{} << -1 << -1 << QList<int>{0} << QString() << true << 0;
    QTest::newRow("source 2 open: shown, nothing opened")
        << QStringList{"Keys", "Pads", "Drums"} << 2 << QList<int>{} << -1 << -1 << QList<int>{2}
        << QString("The MIDI source is already open and is index: 2\n") << true << 2;
    QTest::newRow("no sources: nothing opened, lamp off")
        << QStringList{} << -1 << QList<int>{} << -1 << -1 << QList<int>{} << QString() << false << -1;
    // A failed attempt still counts as an open, hence {0} here, while the list shows none.
    QTest::newRow("the first fails to open: lamp off, window opens")
        << two << -1 << QList<int>{0} << -1 << -1 << QList<int>{0}
        << QString("Exception opening MIDI Source: The MIDI source cannot be opened: source 0 is busy.\n") << false
        << -1;
    // Source 0 was opened with the window, so picking it again adds no second entry to the opens.
    QTest::newRow("the open source picked: nothing called")
        << two << -1 << QList<int>{} << -1 << 0 << QList<int>{0}
        << QString("MIDI source would have been set to 0 but the MIDI source is already set to that value.\n")
        << true << 0;
    QTest::newRow("another source picked: opened, lamp lit")
        << two << -1 << QList<int>{} << -1 << 1 << QList<int>{0, 1} << QString("MIDI source is being set to: 1\n")
        << true << 1;
    QTest::newRow("a pick after a failed first open lights the lamp")
        << two << -1 << QList<int>{0} << -1 << 1 << QList<int>{0, 1} << QString("MIDI source is being set to: 1\n")
        << true << 1;
    // The open attempt on source 1 costs the working source 0 as well: afterwards none is open and
    // the index is -1.
    QTest::newRow("the pick fails: none open, list on none, lamp off")
        << two << -1 << QList<int>{1} << -1 << 1 << QList<int>{0, 1}
        << QString("MIDI source is being set to: 1\nException opening MIDI Source: The MIDI source cannot be "
                   "opened: source 1 is busy.\n")
        << false << -1;
    // The script drops to one source after the window has listed two, so row 1 names a source that
    // no longer exists. It is refused before any open, which leaves the opens at {0} and source 0
    // in use.
    QTest::newRow("a source gone since listing: the open one stays, list back on it")
        << two << -1 << QList<int>{} << 1 << 1 << QList<int>{0}
        << QString("Exception opening MIDI Source: There is no MIDI source 1.\n") << true << 0;
}

void TestMidiManager::source_list_and_lamp_follow_the_player()
{
    QFETCH(QStringList, sources);
    QFETCH(int, openBefore);
    QFETCH(QList<int>, failing);
    QFETCH(int, sourcesAtPick);
    QFETCH(int, pick);
    QFETCH(QList<int>, opens);
    QFETCH(QString, line);
    QFETCH(bool, lamp);
    QFETCH(int, index);

    std::vector<std::string> names;
    for (const QString& name : sources)
        names.push_back(name.toStdString());
    fixture::QmlWarningGuard warnings;
    WindowRig rig(names);
    // Set before the window opens, because opening it already tries source 0 when none is open.
    for (int source : failing)
        rig.script->FailOpening(source);
    if (openBefore >= 0)
        rig.player->SetMidiSource(static_cast<uint8_t>(openBefore));

    // Starts after the setup, so the lines checked below come from the window and the pick, not
    // from the test's own SetMidiSource. Declared after the rig, it also gives standard output
    // back before the rig is torn down.
    CoutCapture out;
    QVERIFY(rig.Open());
    QQuickItem* box = Child(rig.Window(), "sourceBox");
    QCOMPARE(box->property("count").toInt(), sources.size());
    QCOMPARE(rig.manager->RowCount(), rig.player->GetCommandNames().size());
    if (pick >= 0) {
        // The names are cut after the window has read them, so the box still offers the source
        // that is gone.
        if (sourcesAtPick >= 0)
            rig.script->SetSources(std::vector<std::string>(names.begin(), names.begin() + sourcesAtPick));
        QVERIFY(ChooseRow(rig.Window(), box, pick, true));
    }

    QCOMPARE(Opens(*rig.script), opens);
    // An empty expected line means that no message about a MIDI source may appear at all, in any
    // letter case.
    if (line.isEmpty())
        QVERIFY2(!out.Text().contains("MIDI source", Qt::CaseInsensitive), qPrintable(out.Text()));
    else
        QVERIFY2(out.Text().contains(line), qPrintable(out.Text()));
    // The player, the window's property and the lamp item are compared separately, so a broken
    // link between two of them shows up.
    QCOMPARE(rig.player->HasMidiSource(), lamp);
    QCOMPARE(rig.Window()->property("sourceStatus").toBool(), lamp);
    QCOMPARE(Child(rig.Window(), "sourceLamp")->property("value").toBool(), lamp);
    QCOMPARE(box->property("currentIndex").toInt(), index);
    QVERIFY2(warnings.Warnings().isEmpty(), qPrintable(warnings.Report()));
}

void TestMidiManager::row_failure_is_reported_as_an_error()
{
    WindowRig rig;
    // A complete command, so that changing the note alone is enough to make the row send.
    rig.player->SetMidiCommand(mc::Play, 0x90, 0, 60);
    QVERIFY(rig.Open());
    // Attached after Open, so errors raised while the window was opening would not be counted.
    QSignalSpy errors(rig.manager.get(), &MidiManagerController::error);
    QQuickItem* row = rig.RowView(mc::Play);
    // The show's player has gone: the choice cannot reach it.
    rig.show->ShutdownPlayer();
    // The box keeps row 61 although sending it fails: ChooseRow is called without mayBePutBack and
    // so requires that row to be shown.
    QVERIFY(ChooseRow(rig.Window(), Child(row, "noteBox"), 61));
    QCOMPARE(errors.count(), 1);
    // The signal carries the message first and the title second.
    QCOMPARE(QString::fromStdString(errors[0][1].value<std::string>()),
             QString(MidiManagerCommandController::kErrorTitle));
    QCOMPARE(QString::fromStdString(errors[0][0].value<std::string>()), QString("No show is loaded."));
}

void TestMidiManager::window_shows_every_row_at_once()
{
    fixture::QmlWarningGuard warnings;
    WindowRig rig;
    QVERIFY(rig.Open());
    QQuickWindow* window = rig.Window();
    // A frame: the layouts have taken in everything.
    window->grabWindow();

    QQuickItem* content = Child(window, "content");
    QVERIFY(content);
    // Window heights are whole pixels, so the content's height is rounded up before the 16 above
    // and below are added: 600.2 would give 601 + 32 = 633. Rounding down would cut off a
    // fraction.
    const int natural = qCeil(content->implicitHeight()) + 2 * 16;
    // A condition on the test machine rather than on the window: the screen needs more than 100
    // pixels to spare, or the fixed heights below could not be expected.
    QVERIFY2(natural + 100 < window->screen()->availableGeometry().height(), "the test screen holds every row");
    // One fixed height that holds everything, and the one the window was
    // mapped with: a window manager keeps a window to its first hints.
    QCOMPARE(window->height(), natural);
    QCOMPARE(window->minimumHeight(), natural);
    QCOMPARE(window->maximumHeight(), natural);
    QCOMPARE(rig.shownHeights, (QList<int>{natural, natural, natural}));

    const QRectF shown(0, 0, window->width(), window->height());
    // A row can lie inside the window and still be clipped by the scroller, so each row is tested
    // against both rectangles.
    const QRectF rowsShown = SceneRect(Child(window, "commandScroller"));
    for (const char* name : {"sourceBox", "sourceLamp", "closeButton"}) {
        QQuickItem* item = Child(window, name);
        QVERIFY2(item && shown.contains(SceneRect(item)), name);
    }
    for (const auto& [id, name] : rig.player->GetCommandNames()) {
        QQuickItem* row = rig.RowView(id);
        QVERIFY2(row && shown.contains(SceneRect(row)) && rowsShown.contains(SceneRect(row)), name.c_str());
        // each name reads whole, "Exit Vamp / Continue" too
        QQuickItem* label = Child(row, "commandName");
        QVERIFY2(label, name.c_str());
        // "truncated" reports text that was elided or cut by the Text item; the width comparison
        // also catches text that merely runs past its item. Half a pixel is allowed for fractional
        // widths.
        QVERIFY2(!label->property("truncated").toBool() && label->implicitWidth() <= label->width() + 0.5,
                 qPrintable(QStringLiteral("%1: %2 wide in %3")
                                .arg(QString::fromStdString(name))
                                .arg(label->implicitWidth())
                                .arg(label->width())));
        QVERIFY2(shown.contains(SceneRect(label)), name.c_str());
    }
    // Every row fits, so there is nothing to scroll.
    QVERIFY(!Child(window, "commandScroller")->property("interactive").toBool());

    // Content that grows while shown takes the window with it.
    window->setProperty("showMSCOptions", true);
    // Waits for the layout to take in the new content first. Computed too early, the grown height
    // would equal the old one and the comparisons below would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(qCeil(content->implicitHeight()) + 2 * 16 > natural, kWaitMs);
    const int grown = qCeil(content->implicitHeight()) + 2 * 16;
    QTRY_COMPARE_WITH_TIMEOUT(window->height(), grown, kWaitMs);
    QCOMPARE(window->minimumHeight(), grown);
    QCOMPARE(window->maximumHeight(), grown);
    QVERIFY2(warnings.Warnings().isEmpty(), qPrintable(warnings.Report()));
}

void TestMidiManager::every_control_answers_the_mouse()
{
    fixture::QmlWarningGuard warnings;
    WindowRig rig;
    QVERIFY(rig.Open());
    QQuickWindow* window = rig.Window();

    QVERIFY(ClickRow(window, Child(window, "sourceBox"), 1));
    // Source 0 was opened along with the window, source 1 by the click.
    QCOMPARE(Opens(*rig.script), (QList<int>{0, 1}));
    QCOMPARE(Child(window, "sourceBox")->property("currentIndex").toInt(), 1);

    QQuickItem* play = rig.RowView(mc::Play);
    Click(window, Child(play, "learnButton"));
    QTRY_VERIFY_WITH_TIMEOUT(play->property("learningCommand").toBool(), kWaitMs);
    QVERIFY(rig.player->IsMidiCommandLearning(mc::Play));

    // The lists show their entries: channels from 1, notes from 0.
    QQuickItem* stop = rig.RowView(mc::Stop);
    // The second value is the number that row 0 reads: channel row 2 shows "3", note row 2 shows
    // "2".
    for (const auto& [box, first] : {std::pair{"channelBox", 1}, std::pair{"noteBox", 0}}) {
        QQuickItem* combo = Child(stop, box);
        Click(window, combo);
        QTRY_VERIFY_WITH_TIMEOUT(Popup(combo)->property("opened").toBool(), kWaitMs);
        // Waits until rows have been made, since an empty map would let the loop below pass
        // without comparing anything.
        QTRY_VERIFY2_WITH_TIMEOUT(ListRows(combo).size() > 3, box, kWaitMs);
        const QMap<int, QQuickItem*> rows = ListRows(combo);
        for (auto row = rows.begin(); row != rows.end(); ++row)
            QCOMPARE(RowText(row.value()), QString::number(row.key() + first));
        // Escape closes the list without choosing, so both boxes are still unset for the clicks
        // that follow.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!Popup(combo)->property("opened").toBool(), kWaitMs);
    }
    // The three clicks fill the row with channel index 2, note 3 and status 0, which is Note On.
    // The status comes last and completes the command, giving "0x90 2 3".
    QVERIFY(ClickRow(window, Child(stop, "channelBox"), 2));
    QCOMPARE(stop->property("channelIndex").toInt(), 2);
    QVERIFY(ClickRow(window, Child(stop, "noteBox"), 3));
    QVERIFY(ClickRow(window, Child(stop, "statusBox"), 0));
    QCOMPARE(Held(*rig.player, mc::Stop), QString("0x90 2 3"));

    Click(window, Child(window, "closeButton"));
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kWaitMs);
    QVERIFY2(warnings.Warnings().isEmpty(), qPrintable(warnings.Report()));
}

void TestMidiManager::learning_through_the_main_window()
{
    // Declared before the window that keeps using it, so it is destroyed after it.
    fixture::ScriptedMidiPlayerFactory factory;
    fixture::MainWindowUnderTest window(&factory);
    kivo::qt::MusicalMainController* main = window.Controller();
    std::shared_ptr<Interface> player = main->GetPlayer();
    QVERIFY(player);
    // The show load opened the first source: learned commands act at once.
    QCOMPARE(Opens(*factory.script), QList<int>{0});
    QVERIFY(player->HasMidiSource());

    main->ShowMidiManager_();
    MidiManagerController* manager = main->GetMidiManager();
    QVERIFY(manager);
    auto* view = qobject_cast<QQuickWindow*>(manager->GetQmlObject());
    QVERIFY(view && QTest::qWaitForWindowExposed(view, kWaitMs));
    QCOMPARE(view->title(), QString("MIDI Manager"));
    QVERIFY(view->property("sourceStatus").toBool());
    // Asks for the manager on each call, because opening the window again replaces it; a pointer
    // captured once would go stale.
    auto rowView = [&](int command) {
        MidiManagerCommandController* row = main->GetMidiManager()->Row(command);
        return row ? qobject_cast<QQuickItem*>(row->GetQmlObject()) : nullptr;
    };
    auto current = [&] { return qobject_cast<QQuickWindow*>(main->GetMidiManager()->GetQmlObject()); };

    // Learn on Next Song: the row waits with its lists off and Learn on.
    QQuickItem* next = rowView(mc::NextSong);
    Click(view, Child(next, "learnButton"));
    QTRY_VERIFY_WITH_TIMEOUT(next->property("learningCommand").toBool(), kWaitMs);
    QVERIFY(player->IsMidiCommandLearning(mc::NextSong));
    QVERIFY(!Child(next, "statusBox")->isEnabled());
    QVERIFY(!Child(next, "noteBox")->isEnabled());
    QVERIFY(Child(next, "learnButton")->isEnabled());
    QCOMPARE(Child(next, "commandLamp")->property("color").value<QColor>(), QColor("#87CEEB"));

    QVERIFY(factory.script->Send(kNoteOnChannel4));
    QTRY_VERIFY_WITH_TIMEOUT(next->property("learnedCommand").toBool(), kWaitMs);
    // The status byte 0x93 has been split into status 0x90 (row 0) and channel 3, with note 60
    // beside them.
    QCOMPARE(ShownIndices(next), (QList<int>{0, 3, 60}));
    QCOMPARE(Child(next, "statusBox")->property("displayText").toString(), QString("Note On"));
    QCOMPARE(Child(next, "channelBox")->property("displayText").toString(), QString("4"));
    QVERIFY(!next->property("learningCommand").toBool());
    QVERIFY(Child(next, "noteBox")->isEnabled());
    QCOMPARE(Held(*player, mc::NextSong), QString("0x90 3 60"));
    QVERIFY(SaveScreenshot(view, "midi_manager"));

    // The learned message drives the transport.
    const auto songs = player->GetSongNamesBySongNumber();
    // Next Song can be seen to act only if there is a second song to go to.
    QVERIFY(songs.size() >= 2);
    // The map is ordered by song number, so the second key is the song that follows the first.
    const std::string second = std::next(songs.begin())->first;
    QVERIFY(factory.script->Send(kNoteOnChannel4));
    QTRY_COMPARE_WITH_TIMEOUT(player->GetCurrentSongNumber(), second, kWaitMs);

    // The same message learned for Play clears the Next Song row.
    QQuickItem* play = rowView(mc::Play);
    Click(view, Child(play, "learnButton"));
    QTRY_VERIFY_WITH_TIMEOUT(player->IsMidiCommandLearning(mc::Play), kWaitMs);
    QVERIFY(factory.script->Send(kNoteOnChannel4));
    QTRY_VERIFY_WITH_TIMEOUT(play->property("learnedCommand").toBool(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!next->property("learnedCommand").toBool(), kWaitMs);
    QCOMPARE(ShownIndices(play), (QList<int>{0, 3, 60}));
    QCOMPARE(ShownIndices(next), (QList<int>{3, -1, -1}));
    QCOMPARE(Held(*player, mc::NextSong), QString());
    QCOMPARE(Held(*player, mc::Play), QString("0x90 3 60"));

    // A second press on Learn cancels; the row and the player agree.
    Click(view, Child(play, "learnButton"));
    // Wait until the first press has taken effect; the second one is meant to cancel a learning
    // that is under way.
    QTRY_VERIFY_WITH_TIMEOUT(player->IsMidiCommandLearning(mc::Play), kWaitMs);
    Click(view, Child(play, "learnButton"));
    QTRY_VERIFY_WITH_TIMEOUT(!play->property("learningCommand").toBool(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!play->property("learnedCommand").toBool(), kWaitMs);
    QVERIFY(!player->IsMidiCommandLearning(mc::Play));
    // Cancelling does not bring the earlier command back: the row is empty and the player holds
    // nothing for Play.
    QCOMPARE(ShownIndices(play), (QList<int>{3, -1, -1}));
    QCOMPARE(Held(*player, mc::Play), QString());
    QVERIFY(Child(play, "noteBox")->isEnabled());
    QVERIFY(factory.script->Send(kNoteOnChannel4));
    // That nothing happens cannot be awaited as a condition, so the message gets a fixed time in
    // which it could have started playback.
    QTest::qWait(200);
    QVERIFY(!player->GetIsPlaying());

    // A learning still waiting when the window opens again can be cancelled.
    Click(view, Child(rowView(mc::Stop), "learnButton"));
    QTRY_VERIFY_WITH_TIMEOUT(player->IsMidiCommandLearning(mc::Stop), kWaitMs);
    main->ShowMidiManager_();
    // Only the addresses are compared. The replaced manager is deleted later, from the event loop,
    // so its address cannot have been reused yet. From the next wait on, manager, view and the row
    // items taken from it must not be used.
    QVERIFY(main->GetMidiManager() != manager);
    QVERIFY(QTest::qWaitForWindowExposed(current(), kWaitMs));
    QQuickItem* stop = rowView(mc::Stop);
    // Read without a wait: the new window takes the learning state from the player as it opens.
    QVERIFY(stop->property("learningCommand").toBool());
    QVERIFY(!Child(stop, "statusBox")->isEnabled());
    QVERIFY(Child(stop, "learnButton")->isEnabled());
    Click(current(), Child(stop, "learnButton"));
    QTRY_VERIFY_WITH_TIMEOUT(!stop->property("learningCommand").toBool(), kWaitMs);
    QVERIFY(!player->IsMidiCommandLearning(mc::Stop));
    QVERIFY(Child(stop, "statusBox")->isEnabled());
}

void TestMidiManager::manager_window_lives_with_the_show()
{
    fixture::ScriptedMidiPlayerFactory factory;
    {
        // With no show loaded, the request must neither make a manager nor open a source. The
        // inner scope destroys this window before the next one is made with the same factory.
        fixture::MainWindowUnderTest window(&factory, fixture::MainWindowUnderTest::Show::None);
        window.Controller()->ShowMidiManager_();
        QVERIFY(!window.Controller()->GetMidiManager());
        QVERIFY(factory.script->Opens().empty());
    }

    fixture::MainWindowUnderTest window(&factory);
    kivo::qt::MusicalMainController* main = window.Controller();
    // Tools > MIDI Manager...
    QObject* menu = main->GetQmlObject()->property("menu").value<QObject*>();
    QObject* action = menu ? menu->findChild<QObject*>("midiManagerAction") : nullptr;
    QVERIFY(action);
    // Triggers the menu's own action by name, so its connection to the controller is tested as
    // well.
    QMetaObject::invokeMethod(action, "trigger");
    // A QPointer turns null when its object is destroyed, which lets the test see the deletion
    // without owning the manager.
    QPointer<MidiManagerController> first = main->GetMidiManager();
    QVERIFY(first);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QQuickWindow*>(first->GetQmlObject())->isVisible(), kWaitMs);
    QCOMPARE(first->RowCount(), main->GetPlayer()->GetCommandNames().size());
    main->ShowMidiManager_();
    QVERIFY(main->GetMidiManager() && main->GetMidiManager() != first);
    // The one replaced is deleted once control is back in the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(!first, kWaitMs);

    // A new show load lets the window go with the player it showed.
    QPointer<MidiManagerController> shown = main->GetMidiManager();
    // A weak pointer, so that the test itself does not keep the old player alive.
    std::weak_ptr<Interface> oldPlayer = main->GetPlayer();
    main->LoadCurrentShow_();
    QVERIFY(!main->GetMidiManager());
    QTRY_VERIFY_WITH_TIMEOUT(!shown, kWaitMs);
    // Checked after the old manager has gone, since until then it could still hold a share in the
    // player.
    QVERIFY(oldPlayer.expired());
    QVERIFY(main->GetPlayer() && main->GetPlayer()->HasMidiSource());
}

// Supplies main with the Qt application object. The .moc file is included below because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMidiManager)
#include "tst_midi_manager.moc"
