/*
 * Runs an editor through tables of single edits and a few longer scenarios, each on its own fresh
 * editor with the same small song. A table row carries a lambda that edits; the matching test
 * applies it and compares the selected log, flattened to one line of text, with the text the row
 * expects. Refused edits are judged by the exact error text and by the change log being equal to a
 * copy taken beforehand. Edits go to the song selected at that moment, so selecting must come
 * first, while undo and redo find the song by themselves.
 */
#include "kivo_core/editor.h"

#include <QtTest>

#include <functional>
#include <set>

using CL::Editor;

// Lets addColumn and QFETCH carry the step in a QVariant. The macro specialises a Qt template and
// so has to stand at global scope, outside the namespace below; Step is only an alias of this same
// type and is covered by it.
Q_DECLARE_METATYPE(std::function<void(CL::Editor&)>)

namespace {

using Step = std::function<void(Editor&)>;

// A song "1" from tick 480 to 19200 with two vamps, a marker and a caesura,
// and the events given, as a stored log holds them.
Editor MakeEditor(const std::vector<cmn::KivoEvent>& more = {})
{
    // The version target of each event stays at its default here; CaesuraFor sets it for the rows
    // that need another one.
    CL::ChangeLogData data;
    data.version = cmn::KIVOVersion(3, 1);
    CL::SongLog log("1");
    log.Add(CL::Vamp(1920, 3840, 1, 0));
    log.Add(CL::Marker(960, "Verse", 2));
    log.Add(CL::Caesura(5760, 3, 0));
    log.Add(CL::Repeat(7680, 9600, 4, 2));
    for (const cmn::KivoEvent& event : more)
        log.Add(event);
    data.songs.emplace("1", log);
    Editor editor(data);
    Editor::SongFrame frame;
    // The length works as the last tick allowed, not as a distance from startTick: the refusals
    // expect a cut ending at 19300 to be too long, which a limit of 480 + 19200 = 19680 would let
    // through.
    frame.startTick = 480;
    frame.length = 19200;
    // One entry every 480 ticks, four to a bar. Tick 2400 gives bar 2400 / 1920 + 1 = 2 and beat
    // 480 / 480 + 1 = 2. The last tick, 19200, is included, and barBeatLookups relies on it as the
    // floor for later ticks.
    for (std::uint32_t tick = 0; tick <= 19200; tick += 480)
        frame.barsBeats.Add(TL::BarsBeats(tick, std::to_string(tick / 1920 + 1), (tick % 1920) / 480 + 1));
    editor.SetSongFrame("1", frame);
    editor.SelectSongLogForEditing("1");
    return editor;
}

// Writes each event as code#id@start-end:int/value/message, so Marker(960, "Verse", 2) becomes
// E#2@960-960:0/Verse/ with nothing after the last slash. The order is that of GetAllEvents, which
// the rows expect to follow the start ticks. Float values, sound effect names, OSC networks and
// version targets are left out, so a row about one of these has to check it inside its step.
QString Describe(const CL::SongLog& log)
{
    QStringList parts;
    for (const cmn::KivoEvent* event : log.GetAllEvents()) {
        parts << QStringLiteral("%1#%2@%3-%4:%5/%6/%7")
                     .arg(QChar(event->code()))
                     .arg(event->EventId())
                     .arg(event->start())
                     .arg(event->end())
                     .arg(event->int_value())
                     .arg(QString::fromStdString(event->value()))
                     .arg(QString::fromStdString(event->osc_properties().Message()));
    }
    return parts.join(' ');
}

// The constructor used here takes no version target, so it is set afterwards. In the rows below, 0
// covers both products, while 1 and 2 stand for one product each.
CL::Caesura CaesuraFor(std::uint32_t tick, std::uint32_t id, std::uint8_t versionTarget)
{
    CL::Caesura caesura(tick, id, 0);
    caesura.SetVersionTarget(versionTarget);
    return caesura;
}

// QCOMPARE wants the same type on both sides, and the table columns hold QList<int>.
QList<int> Codes(const std::vector<int>& codes)
{
    return QList<int>(codes.begin(), codes.end());
}

} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once for each
// row it added. No slot keeps anything in the class, so each can run alone or in another order.
class TestEditor : public QObject {
    Q_OBJECT

private slots:
    void edits_data();
    void edits();
    void refusals_data();
    void refusals();
    void oneCaesuraASpot_data();
    void oneCaesuraASpot();
    void readOnlyRefusesEverything();
    void undoRedoAcrossSongsAndHistoryItems();
    void pointersStayValidForUntouchedEvents();
    void suggestedIdsAndLookups();
    void barBeatLookups();
    void networksAreNoEventAction();
};

void TestEditor::edits_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("log");
    QTest::addColumn<bool>("canUndo");
    QTest::addColumn<bool>("canRedo");
    QTest::addColumn<QList<int>>("editedCodes");

    // Ids 1 to 4 are in use here, which is why the rows below expect 5 as the next free id. The
    // marker comes first although the vamp was added before it, since 960 is the earlier tick.
    const QString original =
        "E#2@960-960:0/Verse/ @#1@1920-3840:0// N#3@5760-5760:0// A#4@7680-9600:2//";

    QTest::newRow("add") << Step([](Editor& e) { e.AddEvent(CL::Cut(10000, 11000, 9, 0)); })
                         << original + " B#9@10000-11000:0//" << true << false << QList<int>{'B'};
    // An id of 0 asks for a fresh one, here the highest in use plus one: 4 + 1 = 5.
    QTest::newRow("add without id gets a fresh one")
        << Step([](Editor& e) { e.AddEvent(CL::Cut(10000, 11000, 0, 0)); }) << original + " B#5@10000-11000:0//"
        << true << false << QList<int>{'B'};
    // The vamp already stored has id 1. Keeping the id would leave two events with the same code
    // and id, and later edits could not tell them apart.
    QTest::newRow("add with a taken id gets a fresh one")
        << Step([](Editor& e) { e.AddEvent(CL::Vamp(10000, 11000, 1, 3)); }) << original + " @#5@10000-11000:3//"
        << true << false << QList<int>{'@'};
    // The end of 15000 is set through the base type, which accepts it; the stored marker must
    // still end where it starts, at 12000.
    QTest::newRow("point event ignores its end")
        << Step([](Editor& e) {
               cmn::KivoEvent marker = CL::Marker(12000, "Coda", 7);
               marker.end(15000);
               e.AddEvent(marker);
           })
        << original + " E#7@12000-12000:0/Coda/" << true << false << QList<int>{'E'};
    QTest::newRow("move whole region")
        << Step([](Editor& e) { e.EditEventStartEndValues(CL::Vamp(1920, 3840, 1, 0), 2400, 4320); })
        << "E#2@960-960:0/Verse/ @#1@2400-4320:0// N#3@5760-5760:0// A#4@7680-9600:2//" << true << false
        << QList<int>{'@'};
    // The two flags say which edges to take over. The 9999 is passed for the end but must be
    // ignored, so the vamp still ends at 3840.
    QTest::newRow("left edge only")
        << Step([](Editor& e) { e.EditEventStartEndValues(CL::Vamp(1920, 3840, 1, 0), 1440, 9999, true, false); })
        << "E#2@960-960:0/Verse/ @#1@1440-3840:0// N#3@5760-5760:0// A#4@7680-9600:2//" << true << false
        << QList<int>{'@'};
    // The start of 0 must be ignored altogether: it lies before the song's first tick, 480, so
    // even checking it would refuse the edit.
    QTest::newRow("right edge only")
        << Step([](Editor& e) { e.EditEventStartEndValues(CL::Vamp(1920, 3840, 1, 0), 0, 4800, false, true); })
        << "E#2@960-960:0/Verse/ @#1@1920-4800:0// N#3@5760-5760:0// A#4@7680-9600:2//" << true << false
        << QList<int>{'@'};
    // An end of 1000 before a start of 6000 is refused for a region, but a caesura has no end of
    // its own and simply moves to 6000.
    QTest::newRow("caesura end ignored")
        << Step([](Editor& e) { e.EditEventStartEndValues(CL::Caesura(5760, 3, 0), 6000, 1000); })
        << "E#2@960-960:0/Verse/ @#1@1920-3840:0// N#3@6000-6000:0// A#4@7680-9600:2//" << true << false
        << QList<int>{'N'};
    // The copy still says 7680 to 9600 and 2 after the first edit. The second edit must use it
    // only to find the event and change just the count; writing the whole copy back would undo the
    // move to 9600.
    QTest::newRow("move then value through the same stale copy")
        << Step([](Editor& e) {
               const CL::Repeat stale(7680, 9600, 4, 2);
               e.EditEventStartEndValues(stale, 9600, 11520);
               e.EditEventIntValue(stale, 5);
           })
        << "E#2@960-960:0/Verse/ @#1@1920-3840:0// N#3@5760-5760:0// A#4@9600-11520:5//" << true << false
        << QList<int>{'A'};
    QTest::newRow("marker text")
        << Step([](Editor& e) { e.EditEventStringValue(CL::Marker(960, "old", 2), "Chorus"); })
        << "E#2@960-960:0/Chorus/ @#1@1920-3840:0// N#3@5760-5760:0// A#4@7680-9600:2//" << true << false
        << QList<int>{'E'};
    // The caesura is really at 5760. The start of 0 shows that code and id alone pick the event;
    // the other fields of the argument do not have to match.
    QTest::newRow("delete") << Step([](Editor& e) { e.DeleteEvent(CL::Caesura(0, 3, 0)); })
                            << "E#2@960-960:0/Verse/ @#1@1920-3840:0// A#4@7680-9600:2//" << true << false
                            << QList<int>{'N'};
    // The edited codes describe the last action, and an undo counts as one: it reports the code of
    // the event it took back.
    QTest::newRow("undo of add") << Step([](Editor& e) {
        e.AddEvent(CL::Cut(10000, 11000, 9, 0));
        e.Undo();
    }) << original << false << true << QList<int>{'B'};
    QTest::newRow("undo of delete restores it") << Step([](Editor& e) {
        e.DeleteEvent(CL::Repeat(0, 0, 4, 0));
        e.Undo();
    }) << original << false << true << QList<int>{'A'};
    // Two undos take back the count and then the move. The single redo brings back only the move,
    // so the repeat is at 9600 with its old count of 2, with one action left on each side.
    QTest::newRow("undo of move and value, then redo one") << Step([](Editor& e) {
        const CL::Repeat stale(7680, 9600, 4, 2);
        e.EditEventStartEndValues(stale, 9600, 11520);
        e.EditEventIntValue(stale, 5);
        e.Undo();
        e.Undo();
        e.Redo();
    }) << "E#2@960-960:0/Verse/ @#1@1920-3840:0// N#3@5760-5760:0// A#4@9600-11520:2//" << true << true
       << QList<int>{'A'};
    // The undone delete could be redone until the vamp is edited. Redoing it on top of the new
    // edit would mix two lines of history, so the redo must be gone.
    QTest::newRow("new edit clears redo") << Step([](Editor& e) {
        e.DeleteEvent(CL::Marker(0, "", 2));
        e.Undo();
        e.EditEventIntValue(CL::Vamp(0, 0, 1, 0), 4);
    }) << "E#2@960-960:0/Verse/ @#1@1920-3840:4// N#3@5760-5760:0// A#4@7680-9600:2//" << true << false
       << QList<int>{'@'};
    // Both edits use a copy with the first tick and message, so the second must find the cue after
    // it has moved to 2880. The three slashes in the expected text are the two separators around
    // an empty value plus the first character of the message.
    QTest::newRow("osc properties") << Step([](Editor& e) {
        e.AddEvent(CL::Osc(2400, 8, CL::OscProperties("/cue/1/go", "net-a")));
        const CL::Osc stale(2400, 8, CL::OscProperties("/cue/1/go", "net-a"));
        e.EditEventStartEndValues(stale, 2880, 2880);
        e.EditEventOscPropertyValues(stale, CL::OscProperties("/cue/2/go", "net-b"));
    }) << "E#2@960-960:0/Verse/ @#1@1920-3840:0// S#8@2880-2880:0///cue/2/go N#3@5760-5760:0// A#4@7680-9600:2//"
       << true << false << QList<int>{'S'};
    // The factor goes in as a double and is kept as a float, so it is compared with 1.05f; the
    // double 1.05 is a slightly different number and would not be equal. The step throws on a
    // mismatch because the log text does not show the factor.
    QTest::newRow("tempo scale factor in single precision") << Step([](Editor& e) {
        e.AddEvent(CL::TempoScale(10000, 12000, 20, 1.0));
        e.EditEventFloatValue(CL::TempoScale(0, 0, 20, 1.0), 1.05);
        if (e.GetSelectedSongLog().GetTempoScales().front()->float_value() != 1.05f)
            throw std::runtime_error("factor not kept");
    }) << original + " D#20@10000-12000:0//" << true << false << QList<int>{'D'};
    // The name is checked in the step for the same reason as the factor above. The empty
    // properties in the argument show that the old name plays no part in finding the event.
    QTest::newRow("sound effect name") << Step([](Editor& e) {
        e.AddEvent(CL::Sfx(12000, 21, CL::SfxProperties("Door")));
        e.EditEventSFXPropertyValues(CL::Sfx(0, 21, {}), CL::SfxProperties("Thunder"));
        if (e.GetSelectedSongLog().GetSfxs().front()->sfx_properties().name() != "Thunder")
            throw std::runtime_error("name not kept");
    }) << original + " Q#21@12000-12000:0//" << true << false << QList<int>{'Q'};
    // The vamp is already at 1920 to 3840, so nothing enters the history and both flags stay
    // false. The edit still counts as the last action, hence the vamp's code in the last column.
    QTest::newRow("unchanged edit records nothing") << Step([](Editor& e) {
        e.EditEventStartEndValues(CL::Vamp(0, 0, 1, 0), 1920, 3840);
    }) << original << false << false << QList<int>{'@'};
}

// All four results have to match, so an edit that gives the right events but leaves a wrong redo
// behind still fails.
void TestEditor::edits()
{
    QFETCH(Step, step);
    QFETCH(QString, log);
    QFETCH(bool, canUndo);
    QFETCH(bool, canRedo);
    QFETCH(QList<int>, editedCodes);

    Editor editor = MakeEditor();
    step(editor);
    QCOMPARE(Describe(editor.GetSelectedSongLog()), log);
    QCOMPARE(editor.CanUndo(), canUndo);
    QCOMPARE(editor.CanRedo(), canRedo);
    QCOMPARE(Codes(editor.GetEditedCodes()), editedCodes);
}

// The messages are compared whole, including the name of the kind and the song number, so a change
// of wording in the editor needs the same change here.
void TestEditor::refusals_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("message");

    QTest::newRow("end before start")
        << Step([](Editor& e) { e.EditEventStartEndValues(CL::Vamp(0, 0, 1, 0), 3840, 1920); })
        << "The end of the vamp is before its start.";
    QTest::newRow("add end before start") << Step([](Editor& e) { e.AddEvent(CL::Cut(4000, 3000, 0, 0)); })
                                          << "The end of the cut is before its start.";
    QTest::newRow("zero repeat") << Step([](Editor& e) { e.AddEvent(CL::Repeat(1920, 3840, 0, 0)); })
                                 << "A repeat must play at least once.";
    QTest::newRow("repeat count edited to zero")
        << Step([](Editor& e) { e.EditEventIntValue(CL::Repeat(0, 0, 4, 2), 0); }) << "A repeat must play at least once.";
    QTest::newRow("zero click") << Step([](Editor& e) { e.AddEvent(CL::Click(1920, 3840, 0, 0)); })
                                << "A click change needs at least one click.";
    // A vamp may have a count of 0, as the one in MakeEditor does, so only values below that are
    // refused. Repeats and clicks need at least 1.
    QTest::newRow("negative vamp") << Step([](Editor& e) { e.EditEventIntValue(CL::Vamp(0, 0, 1, 0), -1); })
                                   << "A vamp count cannot be negative.";
    QTest::newRow("zero tempo scale") << Step([](Editor& e) { e.AddEvent(CL::TempoScale(1920, 3840, 0, 0.0)); })
                                      << "A tempo scale must be above 0%.";
    QTest::newRow("past the song's end") << Step([](Editor& e) { e.AddEvent(CL::Cut(19000, 19300, 0, 0)); })
                                         << "The cut reaches past the end of the song.";
    // The song starts at tick 480, so 0 lies before it although it is a valid tick number.
    QTest::newRow("before the song's start")
        << Step([](Editor& e) { e.EditEventStartEndValues(CL::Marker(0, "", 2), 0, 0); })
        << "The marker starts before the beginning of the song.";
    QTest::newRow("unknown event") << Step([](Editor& e) { e.DeleteEvent(CL::Cut(0, 0, 77, 0)); })
                                   << "The cut could not be found in song 1. It may have been deleted.";
    // Id 1 is in the song, but it belongs to the vamp; the repeat has id 4. A search by id alone
    // would set the count of the vamp.
    QTest::newRow("code and id must both match")
        << Step([](Editor& e) { e.EditEventIntValue(CL::Repeat(0, 0, 1, 2), 3); })
        << "The repeat could not be found in song 1. It may have been deleted.";
    QTest::newRow("osc properties of a vamp")
        << Step([](Editor& e) { e.EditEventOscPropertyValues(CL::Vamp(0, 0, 1, 0), CL::OscProperties("/x", "n")); })
        << "Only an OSC cue has an OSC message.";
    // MakeEditor leaves song 1 selected, so the step has to change the selection first. The cut
    // itself would fit into song 1, which shows that the editor does not fall back to the earlier
    // song.
    QTest::newRow("no song selected") << Step([](Editor& e) {
        e.SelectSongLogForEditing("");
        e.AddEvent(CL::Cut(1920, 3840, 0, 0));
    }) << "No song is selected for editing.";
}

void TestEditor::refusals()
{
    QFETCH(Step, step);
    QFETCH(QString, message);

    Editor editor = MakeEditor();
    // A copy by value, not a reference: a reference would change along with the editor and the
    // comparison below could not fail.
    const CL::ChangeLogData before = editor.GetChangeLog();
    try {
        step(editor);
        QFAIL("the edit was not refused");
    } catch (const CL::EditorError& error) {
        QCOMPARE(QString::fromStdString(error.what()), message);
    }
    QVERIFY(editor.GetChangeLog() == before);
    QVERIFY(!editor.CanUndo());
    // On a fresh editor there is no last action to report. The throw shows that the refused edit
    // was not remembered as one, not even for the edited codes.
    QVERIFY_THROWS_EXCEPTION(CL::EditorHistoryNoActionError, editor.GetEditedCodes());
}

// The rows expect two caesuras to clash when they share a tick and their version targets overlap,
// that is, when the targets are equal or one of them is 0. Other kinds and neighbouring ticks do
// not count.
void TestEditor::oneCaesuraASpot_data()
{
    QTest::addColumn<Step>("step");
    // empty: the edit goes through
    QTest::addColumn<QString>("message");

    const QString taken = QStringLiteral("There is already a caesura at this position.");
    // Caesura 3 at 5760 is for both products, 10 at 7680 for this one only,
    // 11 at 9600 for the other only; 12 and 13 share 11520.
    QTest::newRow("added on a caesura") << Step([](Editor& e) { e.AddEvent(CL::Caesura(5760, 0, 0)); }) << taken;
    QTest::newRow("moved onto a caesura")
        << Step([](Editor& e) { e.EditEventStartEndValues(CL::Caesura(0, 10, 0), 5760, 5760); }) << taken;
    // Caesura 10 at 7680 is for one product only, but caesura 3 is for both, so they would meet in
    // that product. Moving only the left edge must run the same check as a full move.
    QTest::newRow("dragged onto a caesura by its left edge")
        << Step([](Editor& e) { e.EditEventStartEndValues(CL::Caesura(0, 3, 0), 7680, 7680, true, false); })
        << taken;
    QTest::newRow("for both products on one product's")
        << Step([](Editor& e) { e.AddEvent(CaesuraFor(9600, 0, 0)); }) << taken;
    // Caesura 10 at 7680 has target 1. A new one with target 1 clashes with it, while target 2 in
    // the next row never meets it.
    QTest::newRow("for one product on the same one's")
        << Step([](Editor& e) { e.AddEvent(CaesuraFor(7680, 0, 1)); }) << taken;
    QTest::newRow("for one product on the other's")
        << Step([](Editor& e) { e.AddEvent(CaesuraFor(7680, 0, 2)); }) << QString();
    QTest::newRow("a tick after a caesura") << Step([](Editor& e) { e.AddEvent(CL::Caesura(5761, 0, 0)); })
                                            << QString();
    QTest::newRow("a marker on a caesura") << Step([](Editor& e) { e.AddEvent(CL::Marker(5760, "Stop", 0)); })
                                           << QString();
    // Caesura 12 already shares 11520 with 13 in the loaded log. An edit that leaves it there
    // makes nothing worse and must pass, or such a log could not be worked on.
    QTest::newRow("one of a stored pair left where it is")
        << Step([](Editor& e) { e.EditEventStartEndValues(CL::Caesura(0, 12, 0), 11520, 11520); }) << QString();
    QTest::newRow("one of a stored pair moved off it")
        << Step([](Editor& e) { e.EditEventStartEndValues(CL::Caesura(0, 12, 0), 12000, 12000); }) << QString();
}

void TestEditor::oneCaesuraASpot()
{
    QFETCH(Step, step);
    QFETCH(QString, message);

    Editor editor = MakeEditor({CaesuraFor(7680, 10, 1), CaesuraFor(9600, 11, 2), CL::Caesura(11520, 12, 0),
                                CL::Caesura(11520, 13, 0)});
    const CL::ChangeLogData before = editor.GetChangeLog();
    try {
        step(editor);
        // Getting here is right only for rows with an empty message. In the catch below the same
        // empty message makes an unexpected refusal fail, since it differs from the error text.
        QVERIFY2(message.isEmpty(), "the edit was not refused");
    } catch (const CL::EditorError& error) {
        QCOMPARE(QString::fromStdString(error.what()), message);
        QVERIFY(editor.GetChangeLog() == before);
        QVERIFY(!editor.CanUndo());
    }
}

void TestEditor::readOnlyRefusesEverything()
{
    CL::ChangeLogData data = MakeEditor().GetChangeLog();
    // The second argument makes the editor read-only. Selecting a song still has to work, as it
    // changes no data.
    Editor editor(data, true);
    editor.SelectSongLogForEditing("1");
    QVERIFY(editor.ChangelogIsReadOnly());

    // OSC cue 1 and sound effect 1 are not in the song, so the read-only check has to come before
    // the search for the event: the message for an event not found contains neither of the phrases
    // accepted below.
    const std::vector<Step> steps = {
        [](Editor& e) { e.AddEvent(CL::Cut(1920, 3840, 0, 0)); },
        [](Editor& e) { e.DeleteEvent(CL::Vamp(0, 0, 1, 0)); },
        [](Editor& e) { e.EditEventStartEndValues(CL::Vamp(0, 0, 1, 0), 2400, 4320); },
        [](Editor& e) { e.EditEventStringValue(CL::Marker(0, "", 2), "x"); },
        [](Editor& e) { e.EditEventIntValue(CL::Vamp(0, 0, 1, 0), 2); },
        [](Editor& e) { e.EditEventFloatValue(CL::Vamp(0, 0, 1, 0), 2.0); },
        [](Editor& e) { e.EditEventOscPropertyValues(CL::Osc(0, 1, {}), CL::OscProperties("/a", "b")); },
        [](Editor& e) { e.EditEventSFXPropertyValues(CL::Sfx(0, 1, {}), CL::SfxProperties("Rain")); },
        [](Editor& e) { e.UpdateNetworks({CL::NetworkPath("Desk", "n1", "127.0.0.1", 53000)}); },
        [](Editor& e) { e.SetAttacca("1", 1); },
        [](Editor& e) { e.AddOutputPath(CL::OutputPath("p1", "Main")); },
        [](Editor& e) { e.RemoveOutputPath(CL::OutputPath("p1", "Main")); },
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        try {
            steps[i](editor);
            QFAIL(qPrintable(QStringLiteral("step %1 was not refused").arg(i)));
        } catch (const CL::EditorError& error) {
            QVERIFY(QString::fromLatin1(error.what()).contains(QLatin1String("cannot be edited")) ||
                    QString::fromLatin1(error.what()).contains(QLatin1String("not edited")));
        }
    }
    QVERIFY(editor.GetChangeLog() == data);
    QVERIFY(!editor.CanUndo());
    QVERIFY(!editor.CanRedo());
    // Undo with an empty history returns an empty list and does not throw, even on a read-only
    // editor.
    QVERIFY(editor.Undo().empty());
}

void TestEditor::undoRedoAcrossSongsAndHistoryItems()
{
    Editor editor = MakeEditor();
    editor.AddEvent(CL::Click(1920, 3840, 0, 3));
    // The change log has no song 2 yet. Selecting it and adding an event is enough to create its
    // log.
    editor.SelectSongLogForEditing("2");
    editor.AddEvent(CL::Marker(100, "Intro", 0));

    // Undo reaches the song the edit was made in, whatever is selected now.
    const std::list<CL::HistoryItem> markerItems = editor.Undo();
    QCOMPARE(markerItems.size(), size_t(1));
    QCOMPARE(markerItems.front().SongNumber(), std::string("2"));
    // The items describe the edit as it was first made, so an undone add is still reported as
    // Added.
    QCOMPARE(markerItems.front().GetAction(), CL::HistoryItem::Action::Added);
    QCOMPARE(Codes(CL::GetAffectedCodes(markerItems)), QList<int>{'E'});
    QVERIFY(editor.GetSongLog("2")->Empty());

    // The second undo goes back to song 1 although song 2 is still selected.
    const std::list<CL::HistoryItem> clickItems = editor.Undo();
    QCOMPARE(Codes(CL::GetAffectedCodes(clickItems)), QList<int>{'L'});
    QVERIFY(editor.GetSongLog("1")->GetClicks().empty());
    QVERIFY(!editor.CanUndo());

    // Redo runs the other way round from undo: the click undone last comes back first, then the
    // marker.
    editor.Redo();
    QCOMPARE(editor.GetSongLog("1")->GetClicks().size(), size_t(1));
    QCOMPARE(editor.GetSongLog("1")->GetClicks().front()->value(), std::string("3"));
    editor.Redo();
    QCOMPARE(editor.GetSongLog("2")->GetMarkers().front()->value(), std::string("Intro"));
    QVERIFY(!editor.CanRedo());
    QVERIFY(editor.Redo().empty());

    // The click's items come first in the list, but the codes come out in ascending order, E (69)
    // before L (76).
    std::list<CL::HistoryItem> mixed = clickItems;
    mixed.insert(mixed.end(), markerItems.begin(), markerItems.end());
    QCOMPARE(Codes(CL::GetAffectedCodes(mixed)), (QList<int>{'E', 'L'}));
}

void TestEditor::pointersStayValidForUntouchedEvents()
{
    Editor editor = MakeEditor();
    // These point at the events inside the log. Adding, editing and deleting around them must not
    // move or replace them, or a caller holding such a pointer would read freed memory.
    const cmn::KivoEvent* marker = editor.GetSelectedSongLog().GetMarkers().front();
    const cmn::KivoEvent* vamp = editor.GetSelectedSongLog().GetVamps().front();
    editor.AddEvent(CL::Cut(10000, 11000, 0, 0));
    // The argument is the stored event itself, not a copy. The count is changed in place, which is
    // why the same pointer reads 3 at the end.
    editor.EditEventIntValue(*vamp, 3);
    editor.DeleteEvent(CL::Caesura(0, 3, 0));
    QCOMPARE(editor.GetSelectedSongLog().GetMarkers().front(), marker);
    QCOMPARE(editor.GetSelectedSongLog().GetVamps().front(), vamp);
    QCOMPARE(vamp->int_value(), 3);
}

void TestEditor::suggestedIdsAndLookups()
{
    Editor editor = MakeEditor();
    QCOMPARE(editor.GetSuggestedEventIdAtTick(0, 'B'), 5u);
    const auto byId = editor.GetEventsByEventId();
    QCOMPARE(byId.size(), size_t(4));
    QCOMPARE(byId.at(2)->code(), codes::kMarker);
    // Song 7 has no log, so numbering starts at 1 and the map is empty; neither call throws.
    editor.SelectSongLogForEditing("7");
    QCOMPARE(editor.GetSuggestedEventIdAtTick(0, 'B'), 1u);
    QVERIFY(editor.GetEventsByEventId().empty());

    // A loaded log with clashing or missing ids: each event becomes findable.
    CL::ChangeLogData data;
    // Two cuts share id 5, one marker has no id and the other has the highest possible one. Taking
    // that highest id plus one would wrap round to 0, which means no id.
    CL::SongLog log("1");
    log.Add(CL::Cut(0, 10, 5, 0));
    log.Add(CL::Cut(20, 30, 5, 0));
    log.Add(CL::Marker(40, "m", 0));
    log.Add(CL::Marker(50, "top", UINT32_MAX));
    data.songs.emplace("1", log);
    Editor loaded(data);
    loaded.SelectSongLogForEditing("1");
    // Code and id together must be unique, as edits search by both. The insert reports false on a
    // repeated pair.
    std::set<std::pair<int, std::uint32_t>> keys;
    for (const cmn::KivoEvent* event : loaded.GetSelectedSongLog().GetAllEvents()) {
        QVERIFY(event->EventId() != 0);
        QVERIFY(keys.insert({event->code(), event->EventId()}).second);
    }
    const std::uint32_t suggested = loaded.GetSuggestedEventIdAtTick(0, 'B');
    QVERIFY(suggested != 0);
    QCOMPARE(loaded.GetEventsByEventId().count(suggested), size_t(0));
    // One of the two cuts must have kept id 5 and the other must have been given a new id, so this
    // delete finds exactly one and leaves one.
    loaded.DeleteEvent(CL::Cut(0, 0, 5, 0));
    QCOMPARE(loaded.GetSelectedSongLog().GetCuts().size(), size_t(1));
}

// Entries lie 480 ticks apart, so 1000 falls between 960 and 1440 and goes down to 960. On an
// exact hit such as 1920 the floor is the tick itself and the other lookup gives 0. Without a
// frame for the song the floor returns its input unchanged and the other again gives 0.
void TestEditor::barBeatLookups()
{
    Editor editor = MakeEditor();
    QCOMPARE(editor.GetBarBeatFloorTick("1", 1000), 960u);
    QCOMPARE(editor.GetLowerBarBeatTickOrZeroIfExact("1", 1000), 960u);
    QCOMPARE(editor.GetBarBeatFloorTick("1", 1920), 1920u);
    QCOMPARE(editor.GetLowerBarBeatTickOrZeroIfExact("1", 1920), 0u);
    QCOMPARE(editor.GetBarBeatFloorTick("1", 50000), 19200u);
    QCOMPARE(editor.GetBarBeatFloorTick("unknown", 1234), 1234u);
    QCOMPARE(editor.GetLowerBarBeatTickOrZeroIfExact("unknown", 1234), 0u);
}

void TestEditor::networksAreNoEventAction()
{
    Editor editor = MakeEditor();
    editor.AddEvent(CL::Cut(10000, 11000, 0, 0));
    const CL::NetworkPathVectorT networks = {CL::NetworkPath("Desk", "n1", "127.0.0.1", 53000, 0),
                                             CL::NetworkPath("Lights", "n2", "127.0.0.2", 8000, 1)};
    editor.UpdateNetworks(networks);
    QVERIFY(editor.GetNetworks() == networks);
    QCOMPARE(editor.GetNetwork("n2").Name(), std::string("Lights"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, editor.GetNetwork("n3"));
    // After the add alone this would report the cut. Updating the networks replaces the last
    // action with one that has no event codes, yet leaves the undo history as it was.
    QVERIFY_THROWS_EXCEPTION(CL::EditorHistoryNoActionError, editor.GetEditedCodes());
    QVERIFY(editor.CanUndo());  // the cut stays undoable
}

// Runs the tests without creating an application object. The moc file is included after it because
// the Q_OBJECT class is defined in this source file and has to be known before the generated code.
QTEST_APPLESS_MAIN(TestEditor)
#include "tst_editor.moc"
