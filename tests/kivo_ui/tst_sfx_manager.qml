import QtQuick
import QtQuick.Controls
import QtTest
import com.velmoraworks.kivo_ui

Item {
    id: root
    width: 200
    height: 200

    Component {
        id: sourcesComponent
        ListModel {
            ListElement { sfxid: "s1"; displayname: "Thunder" }
            ListElement { sfxid: "s2"; displayname: "Rain" }
        }
    }
    Component { id: emptyComponent; ListModel {} }
    Component {
        id: instancesComponent
        ListModel {
            ListElement { eventId: "e1"; summary: "Thunder at bar 3"; isReady: true }
            ListElement { eventId: "e2"; summary: "Rain at bar 9"; isReady: true }
            ListElement { eventId: "e3"; summary: "Still loading"; isReady: false }
        }
    }
    Component { id: windowComponent; SfxManagerTool {} }

    KivoTestCase {
        name: "SfxManager"

        property var log: []

        // A shown manager over two sources and three instances (the third not
        // ready), with every signal it raises logged as "name:argument".
        function makeWindow(options) {
            const settings = options || {}
            const sources = createTemporaryObject(settings.noSources ? emptyComponent : sourcesComponent, root)
            const instances = createTemporaryObject(instancesComponent, root)
            const win = createTemporaryObject(windowComponent, root, {
                availableSoundEffectsModel: sources, soundEffectInstancesModel: instances })
            log = []
            const names = ["playSfx", "stopSfx", "soundEffectSelected", "playStateUpdated",
                           "addSoundEffectInstanceClicked", "editSoundEffectInstanceClicked",
                           "deleteSoundEffectInstanceClicked", "requestClose"]
            for (const signalName of names)
                win[signalName].connect((argument) => log.push(argument === undefined ? signalName
                                                                 : signalName + ":" + argument))
            win.requestActivate()
            tryVerify(() => win.active, 3000, "the window is active")
            waitForRendering(win.contentItem)
            return win
        }

        function part(win, name) {
            const found = findChild(win.contentItem, name)
            verify(found, name)
            return found
        }

        function instanceRow(win, index) {
            const list = part(win, "instanceList")
            tryVerify(() => list.itemAtIndex(index) !== null, 2000)
            return list.itemAtIndex(index)
        }

        function sourceRow(win, index) {
            const list = part(win, "sourceList")
            tryVerify(() => list.itemAtIndex(index) !== null, 2000)
            return list.itemAtIndex(index)
        }

        function clickInstance(win, index) {
            const row = instanceRow(win, index)
            mouseClick(row, row.width * 0.3, row.height / 2)
        }

        function buttons(win) {
            return [part(win, "createButton").enabled, part(win, "editButton").enabled,
                    part(win, "deleteButton").enabled]
        }

        function test_enabling_data() {
            return [
                { tag: "sources, instance, idle", noSources: false, selected: "e1", playing: [],
                  enabled: [true, true, true] },
                { tag: "sources, no instance, idle", noSources: false, selected: "", playing: [],
                  enabled: [true, false, false] },
                { tag: "no sources, instance, idle", noSources: true, selected: "e1", playing: [],
                  enabled: [false, true, true] },
                { tag: "no sources, no instance", noSources: true, selected: "", playing: [],
                  enabled: [false, false, false] },
                { tag: "sources, instance, auditioning", noSources: false, selected: "e1", playing: ["e2"],
                  enabled: [false, false, false] },
                { tag: "sources, auditioning two", noSources: false, selected: "", playing: ["e1", "e2"],
                  enabled: [false, false, false] }
            ]
        }

        function test_enabling(data) {
            const win = makeWindow({ noSources: data.noSources })
            win.selectedSfxInstanceEventId = data.selected
            win.playing = data.playing
            compare(buttons(win), data.enabled)
            verify(part(win, "closeButton").enabled)
        }

        function test_first_rows_are_selected() {
            const win = makeWindow()
            compare(win.selectedSfxEffectId, "s1")
            compare(part(win, "instanceList").currentIndex, 0)
        }

        function test_selecting_a_source_drops_the_instance() {
            const win = makeWindow()
            clickInstance(win, 1)
            compare(win.selectedSfxInstanceEventId, "e2")
            compare(buttons(win), [true, true, true])
            log = []
            mouseClick(sourceRow(win, 1))
            compare(win.selectedSfxEffectId, "s2")
            compare(win.selectedSfxInstanceEventId, "")
            compare(log, ["soundEffectSelected:1"])
            compare(buttons(win), [true, false, false])
            // The instance row stays current; a click on it selects it again.
            clickInstance(win, 1)
            compare(win.selectedSfxInstanceEventId, "e2")
            compare(buttons(win), [true, true, true])
            verify(part(win, "instanceList").activeFocus)
            // A click on the current source takes the keys back, and changes nothing else.
            log = []
            mouseClick(sourceRow(win, 1))
            verify(part(win, "sourceList").activeFocus)
            compare(log, [])
            compare(win.selectedSfxInstanceEventId, "e2")
        }

        function test_request_order_data() {
            return [
                { tag: "Create", action: "createButton", expected: ["addSoundEffectInstanceClicked:s1",
                                                                      "playStateUpdated"] },
                { tag: "Edit", action: "editButton", expected: ["stopSfx:e2", "editSoundEffectInstanceClicked:e2",
                                                                  "playStateUpdated"] },
                { tag: "Delete", action: "deleteButton", expected: ["stopSfx:e2",
                                                                      "deleteSoundEffectInstanceClicked:e2",
                                                                      "playStateUpdated"] },
                { tag: "double click on a source", action: "sourceDouble",
                  expected: ["addSoundEffectInstanceClicked:s1", "playStateUpdated"] },
                { tag: "double click on an instance", action: "instanceDouble",
                  expected: ["stopSfx:e2", "editSoundEffectInstanceClicked:e2"] },
                { tag: "Space on the sources", action: "sourceSpace",
                  expected: ["addSoundEffectInstanceClicked:s1", "playStateUpdated"] },
                { tag: "Space on the instances", action: "instanceSpace",
                  expected: ["stopSfx:e2", "editSoundEffectInstanceClicked:e2", "playStateUpdated"] },
                { tag: "play button", action: "play", expected: ["playSfx:e1", "playStateUpdated"] },
                { tag: "play button twice", action: "playTwice",
                  expected: ["playSfx:e1", "playStateUpdated", "stopSfx:e1", "playStateUpdated"] }
            ]
        }

        function test_request_order(data) {
            const win = makeWindow()
            clickInstance(win, 1)
            compare(win.selectedSfxInstanceEventId, "e2")
            log = []
            const sources = part(win, "sourceList")
            const instances = part(win, "instanceList")
            const playButton = findChild(instanceRow(win, 0), "playButton")
            switch (data.action) {
            case "sourceDouble":
                mouseDoubleClickSequence(sourceRow(win, 0))
                // The first click of the two made the source current.
                log = log.filter(entry => !entry.startsWith("soundEffectSelected"))
                break
            case "instanceDouble":
                mouseDoubleClickSequence(instanceRow(win, 1), instanceRow(win, 1).width * 0.3)
                break
            case "sourceSpace":
                sources.forceActiveFocus()
                keyClick(Qt.Key_Space)
                break
            case "instanceSpace":
                instances.forceActiveFocus()
                keyClick(Qt.Key_Space)
                break
            case "play":
                mouseClick(playButton)
                break
            case "playTwice":
                mouseClick(playButton)
                mouseClick(playButton)
                break
            default:
                mouseClick(part(win, data.action))
            }
            compare(log, data.expected)
            if (data.action === "deleteButton")
                compare(win.selectedSfxInstanceEventId, "")
            if (data.action.startsWith("play"))
                compare(win.selectedSfxInstanceEventId, "e2", "the play button leaves the selection")
        }

        function test_nothing_requested_while_auditioning_data() {
            return [
                { tag: "double click on an instance", action: "instanceDouble" },
                { tag: "Space on the sources", action: "sourceSpace" },
                { tag: "Space on the instances", action: "instanceSpace" }
            ]
        }

        // Space follows the buttons it stands for: no creation or edit while
        // something is auditioned.
        function test_nothing_requested_while_auditioning(data) {
            const win = makeWindow()
            clickInstance(win, 1)
            mouseClick(findChild(instanceRow(win, 0), "playButton"))
            compare(win.playing, ["e1"])
            log = []
            if (data.action === "instanceDouble") {
                mouseDoubleClickSequence(instanceRow(win, 1), instanceRow(win, 1).width * 0.3)
            } else {
                part(win, data.action === "sourceSpace" ? "sourceList" : "instanceList").forceActiveFocus()
                keyClick(Qt.Key_Space)
            }
            compare(log, [])
        }

        function test_space_without_selected_instance() {
            const win = makeWindow()
            mouseClick(sourceRow(win, 1))
            compare(win.selectedSfxInstanceEventId, "")
            part(win, "instanceList").forceActiveFocus()
            log = []
            keyClick(Qt.Key_Space)
            compare(log, [], "no edit and no stopSfx of an empty id")
        }

        function test_space_on_sources_without_rows() {
            const win = makeWindow({ noSources: true })
            part(win, "sourceList").forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(log.filter(entry => entry.startsWith("add")), [])
        }

        function test_two_auditioned() {
            const win = makeWindow()
            clickInstance(win, 1)
            mouseClick(findChild(instanceRow(win, 0), "playButton"))
            mouseClick(findChild(instanceRow(win, 1), "playButton"))
            compare(win.playing, ["e1", "e2"])
            verify(findChild(instanceRow(win, 1), "playButton").playing)
            win.sfxFinished("e1")
            compare(win.playing, ["e2"])
            verify(!findChild(instanceRow(win, 0), "playButton").playing)
            verify(findChild(instanceRow(win, 1), "playButton").playing)
            compare(buttons(win), [false, false, false])
            win.sfxFinished("e2")
            compare(win.playing, [])
            compare(buttons(win), [true, true, true])
        }

        function test_finished_data() {
            return [
                { tag: "known id", id: "e1", playing: [], updates: 1 },
                { tag: "unknown id", id: "x9", playing: ["e1"], updates: 0 }
            ]
        }

        function test_finished(data) {
            const win = makeWindow()
            mouseClick(findChild(instanceRow(win, 0), "playButton"))
            log = []
            win.sfxFinished(data.id)
            compare(win.playing, data.playing)
            compare(log.filter(entry => entry === "playStateUpdated").length, data.updates)
        }

        function test_row_not_ready_ignores_the_mouse() {
            const win = makeWindow()
            clickInstance(win, 1)
            log = []
            const row = instanceRow(win, 2)
            mouseClick(row, row.width * 0.3, row.height / 2)
            mouseDoubleClickSequence(row, row.width * 0.3, row.height / 2)
            mouseClick(findChild(row, "playButton"))
            compare(win.selectedSfxInstanceEventId, "e2")
            compare(win.playing, [])
            compare(log, [])
            // The keyboard can still make it current.
            const list = part(win, "instanceList")
            list.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(win.selectedSfxInstanceEventId, "e3")
        }

        function test_closing_data() {
            return [
                { tag: "Escape", key: Qt.Key_Escape },
                { tag: "Return", key: Qt.Key_Return },
                { tag: "Close", key: null }
            ]
        }

        function test_closing(data) {
            const win = makeWindow()
            mouseClick(findChild(instanceRow(win, 0), "playButton"))
            log = []
            if (data.key === null) {
                mouseClick(part(win, "closeButton"))
            } else {
                part(win, "instanceList").forceActiveFocus()
                keyClick(data.key)
            }
            compare(log, ["requestClose"])
            verify(!win.visible)
            compare(win.playing, ["e1"], "closing stops nothing")
        }

        function test_tab_keys() {
            const win = makeWindow()
            const sources = part(win, "sourceList")
            sources.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(part(win, "instanceList").activeFocus)
            sources.forceActiveFocus()
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(part(win, "closeButton").activeFocus)
        }
    }
}
