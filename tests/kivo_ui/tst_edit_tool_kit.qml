import QtQuick
import QtQuick.Controls
import QtTest
import com.velmoraworks.kivo_ui

Item {
    id: root
    width: 600
    height: 500

    KivoTheme { id: theme }

    ListModel {
        id: bars
        ListElement { bar: "11" }
        ListElement { bar: "12" }
        ListElement { bar: "13" }
        ListElement { bar: "14" }
    }

    Component {
        id: panelComponent
        BarAndBeatPanel {
            x: 10
            y: 10
            width: 400
            inBarModel: bars
        }
    }
    Component { id: buttonsComponent; StandardEditButtons { x: 10; y: 10; width: 300 } }
    Component { id: labelComponent; EventIdLabel { x: 10; y: 10 } }
    Component { id: pasteComponent; TextEdit {} }
    Component { id: spy; SignalSpy {} }

    // A tool window as a tool view builds one, with content that can grow
    // after creation.
    Component {
        id: toolComponent
        EditTool {
            id: tool
            property int contentWidth: 420
            property alias panel: toolPanel
            property alias idLabel: toolIdLabel
            width: contentWidth
            height: toolPanel.panelHeight + 120
            BarAndBeatPanel {
                id: toolPanel
                anchors.top: tool.topSpacer.bottom
                hasMicroshift: true
                inBarModel: bars
            }
            EventIdLabel {
                id: toolIdLabel
                anchors.bottom: parent.bottom
                value: tool.eventId
            }
        }
    }

    KivoTestCase {
        name: "EditToolKit"

        function spyOn(target, signalName) {
            return createTemporaryObject(spy, root, { target: target, signalName: signalName })
        }

        // Created and laid out, so its controls sit where a user sees them.
        function make(component, properties) {
            const item = createTemporaryObject(component, root, properties || {})
            waitForRendering(item)
            return item
        }

        function box(panel, name) {
            const found = findChild(panel, name)
            verify(found, name)
            return found
        }

        function open(combo) {
            combo.comboControl.forceActiveFocus()
            keyClick(Qt.Key_Space)
            tryVerify(() => combo.choices.opened, 2000)
        }

        function test_labels_and_visibility_data() {
            return [
                { tag: "range, no shift", hasDuration: true, hasMicroshift: false,
                  inBar: "In Bar", inBeat: "In Beat", inShift: "In Shift",
                  shown: ["outBarLabel", "outBarInput", "outBeatLabel", "outBeatInput"],
                  hidden: ["inShiftLabel", "inShiftSlider", "outShiftLabel", "outShiftSlider"] },
                { tag: "range with shifts", hasDuration: true, hasMicroshift: true,
                  inBar: "In Bar", inBeat: "In Beat", inShift: "In Shift",
                  shown: ["outBarLabel", "outBarInput", "outBeatLabel", "outBeatInput",
                          "inShiftLabel", "inShiftSlider", "outShiftLabel", "outShiftSlider"],
                  hidden: [] },
                { tag: "point, no shift", hasDuration: false, hasMicroshift: false,
                  inBar: "Bar", inBeat: "Beat", inShift: "Microshift",
                  shown: [],
                  hidden: ["outBarLabel", "outBarInput", "outBeatLabel", "outBeatInput",
                           "inShiftLabel", "inShiftSlider", "outShiftLabel", "outShiftSlider"] },
                { tag: "point with microshift", hasDuration: false, hasMicroshift: true,
                  inBar: "Bar", inBeat: "Beat", inShift: "Microshift",
                  shown: ["inShiftLabel", "inShiftSlider"],
                  hidden: ["outBarLabel", "outBarInput", "outBeatLabel", "outBeatInput",
                           "outShiftLabel", "outShiftSlider"] }
            ]
        }

        function test_labels_and_visibility(data) {
            const panel = make(panelComponent, { hasDuration: data.hasDuration, hasMicroshift: data.hasMicroshift })
            compare(box(panel, "inBarLabel").text, data.inBar)
            compare(box(panel, "inBeatLabel").text, data.inBeat)
            compare(box(panel, "inShiftLabel").text, data.inShift)
            compare(box(panel, "outBarLabel").text, "Out Bar")
            compare(box(panel, "outBeatLabel").text, "Out Beat")
            compare(box(panel, "outShiftLabel").text, "Out Microshift")
            for (const name of ["inBarLabel", "inBarInput", "inBeatLabel", "inBeatInput"].concat(data.shown))
                verify(box(panel, name).visible, name + " shown")
            for (const name of data.hidden)
                verify(!box(panel, name).visible, name + " hidden")
            verify(!box(panel, "selectAllButton").visible)
            panel.showSelectAll = true
            verify(box(panel, "selectAllButton").visible)
        }

        function test_change_signal_against_update_request_data() {
            return [
                { tag: "set from code", action: "code", index: 2, changed: 1, requests: [] },
                { tag: "same bar confirmed", action: "confirm", index: 1, changed: 0, requests: [1] },
                { tag: "Space in the open list", action: "space", index: 2, changed: 1, requests: [] },
                { tag: "other bar with Return", action: "return", index: 2, changed: 1, requests: [2] }
            ]
        }

        function test_change_signal_against_update_request(data) {
            const panel = make(panelComponent)
            for (const side of ["in", "out"]) {
                const bar = box(panel, side + "BarInput")
                bar.model = bars
                bar.currentIndex = 1
                const changed = spyOn(panel, side + "BarInputChanged")
                const request = spyOn(panel, side + "BeatInputUpdateRequest")
                const otherChanged = spyOn(panel, (side === "in" ? "out" : "in") + "BarInputChanged")
                if (data.action === "code") {
                    bar.currentIndex = data.index
                } else if (data.action === "confirm") {
                    open(bar)
                    keyClick(Qt.Key_Return)
                } else if (data.action === "space") {
                    open(bar)
                    keyClick(Qt.Key_Down)
                    keyClick(Qt.Key_Space)
                } else {
                    open(bar)
                    keyClick(Qt.Key_Down)
                    keyClick(Qt.Key_Return)
                }
                tryVerify(() => !bar.choices.visible, 2000)
                compare(bar.currentIndex, data.index, side)
                compare(changed.count, data.changed, side)
                compare(request.count, data.requests.length, side)
                for (let i = 0; i < data.requests.length; ++i)
                    compare(request.signalArguments[i][0], data.requests[i], side)
                compare(otherChanged.count, 0, side)
            }
        }

        function test_beat_boxes_show_their_entries() {
            const panel = make(panelComponent)
            const changed = spyOn(panel, "inBeatInputChanged")
            const beat = box(panel, "inBeatInput")
            beat.model = [2, 3, 4]
            beat.currentIndex = 1
            compare(beat.displayText, "3")
            compare(panel.inBeat, "3")
            verify(changed.count > 0)
            box(panel, "inBarInput").currentIndex = 2
            compare(panel.inBar, "13")
        }

        function test_enter_in_a_closed_box() {
            const panel = make(panelComponent)
            const enter = spyOn(panel, "pressEnter")
            const names = ["inBarInput", "inBeatInput", "outBarInput", "outBeatInput"]
            for (const name of names) {
                box(panel, name).comboControl.forceActiveFocus()
                keyClick(Qt.Key_Return)
            }
            compare(enter.count, names.length)
        }

        // The Out Beat list still holds bar 12's beats when Select All
        // chooses bar 14, which has two: the panel asks for the chosen bars'
        // beats, so the Out beat is bar 14's last and not bar 12's.
        function test_select_all_with_a_stale_out_beat_list_data() {
            return [
                { tag: "with an owner that refills", refill: true, inBeat: "1", outBeat: "2", outIndex: 1 },
                { tag: "without one", refill: false, inBeat: "2", outBeat: "3", outIndex: 2 }
            ]
        }

        function test_select_all_with_a_stale_out_beat_list(data) {
            const panel = make(panelComponent)
            const inBar = box(panel, "inBarInput")
            const outBar = box(panel, "outBarInput")
            const inBeat = box(panel, "inBeatInput")
            const outBeat = box(panel, "outBeatInput")
            outBar.model = bars
            inBar.currentIndex = 1
            outBar.currentIndex = 1
            inBeat.model = [2, 3, 4]
            inBeat.currentIndex = 2
            outBeat.model = [1, 2, 3]
            outBeat.currentIndex = 0
            const beatsOf = [[1, 2, 3, 4], [1, 2, 3], [1, 2, 3], [1, 2]]
            if (data.refill) {
                panel.inBeatInputUpdateRequest.connect(index => { inBeat.model = beatsOf[index] })
                panel.outBeatInputUpdateRequest.connect(index => { outBeat.model = beatsOf[index] })
            }
            const requests = [spyOn(panel, "inBeatInputUpdateRequest"), spyOn(panel, "outBeatInputUpdateRequest")]
            const changes = {}
            for (const name of ["inBarInputChanged", "inBeatInputChanged", "outBarInputChanged", "outBeatInputChanged"])
                changes[name] = spyOn(panel, name)

            panel.selectAll()
            compare(requests[0].count, 1)
            compare(requests[0].signalArguments[0][0], 0)
            compare(requests[1].count, 1)
            compare(requests[1].signalArguments[0][0], 3)
            compare(inBar.currentIndex, 0)
            compare(outBar.currentIndex, 3)
            compare(inBeat.currentIndex, 0)
            compare(inBeat.displayText, data.inBeat)
            compare(outBeat.currentIndex, data.outIndex)
            compare(outBeat.displayText, data.outBeat)
            for (const name in changes)
                verify(changes[name].count > 0, name)

            // A second call ends where the first did.
            panel.selectAll()
            compare(inBar.currentIndex, 0)
            compare(outBar.currentIndex, 3)
            compare(inBeat.displayText, data.inBeat)
            compare(outBeat.displayText, data.outBeat)
        }

        function test_shift_ranges() {
            const panel = make(panelComponent, { hasMicroshift: true })
            const inSlider = box(panel, "inShiftSlider")
            const outSlider = box(panel, "outShiftSlider")
            compare(inSlider.from, 0)
            compare(inSlider.to, 1)
            panel.setInMicroshiftMinMax(-5, 5)
            compare(inSlider.from, -5)
            compare(inSlider.to, 5)
            compare(outSlider.to, 1)
            panel.setOutMicroshiftMinMax(-20, 30)
            compare(outSlider.from, -20)
            compare(outSlider.to, 30)
            panel.inShift = -3
            compare(panel.inMicroshiftValue, -3)
            compare(inSlider.value, -3)
            verify(!inSlider.showZeroMark)
            panel.inShiftEnabled = false
            verify(!inSlider.enabled)
        }

        function test_buttons_keys_data() {
            return [
                { tag: "Return with Cancel focused", focus: "cancelButton", key: Qt.Key_Return, ok: 1, cancel: 0 },
                { tag: "Return with OK focused", focus: "okButton", key: Qt.Key_Return, ok: 1, cancel: 0 },
                { tag: "Escape with OK focused", focus: "okButton", key: Qt.Key_Escape, ok: 0, cancel: 1 },
                { tag: "Escape with Cancel focused", focus: "cancelButton", key: Qt.Key_Escape, ok: 0, cancel: 1 },
                { tag: "Escape on the row", focus: "", key: Qt.Key_Escape, ok: 0, cancel: 1 },
                { tag: "keypad Enter is not OK", focus: "cancelButton", key: Qt.Key_Enter, ok: 0, cancel: 0 }
            ]
        }

        function test_buttons_keys(data) {
            const buttons = make(buttonsComponent)
            const ok = spyOn(buttons, "okayClicked")
            const cancel = spyOn(buttons, "cancelClicked")
            if (data.focus === "")
                buttons.forceActiveFocus()
            else
                findChild(buttons, data.focus).forceActiveFocus()
            keyClick(data.key)
            compare(ok.count, data.ok)
            compare(cancel.count, data.cancel)
        }

        function test_buttons_clicks_and_layout() {
            const buttons = make(buttonsComponent)
            const ok = spyOn(buttons, "okayClicked")
            const cancel = spyOn(buttons, "cancelClicked")
            compare(buttons.cancelButton.text, "Cancel")
            compare(buttons.okButton.text, "OK")
            verify(buttons.okButton.isDefault)
            compare(buttons.cancelButton.width, 80)
            compare(buttons.okButton.width, buttons.cancelButton.width)
            // Right-aligned: OK ends at the row's right edge.
            const okRight = buttons.okButton.mapToItem(buttons, buttons.okButton.width, 0).x
            compare(okRight, buttons.width)
            mouseClick(buttons.cancelButton)
            mouseClick(buttons.okButton)
            compare(cancel.count, 1)
            compare(ok.count, 1)
        }

        function pasted() {
            const field = createTemporaryObject(pasteComponent, root)
            field.paste()
            return field.text
        }

        function test_event_id_copies_data() {
            return [
                { tag: "identifier", value: "5f1c-22", shown: "5f1c-22" },
                { tag: "none", value: "", shown: "(none)" }
            ]
        }

        function test_event_id_copies(data) {
            const label = createTemporaryObject(labelComponent, root, { value: data.value })
            const identifier = findChild(label, "eventIdValue")
            compare(findChild(label, "eventIdCaption").text, "Event ID:")
            compare(identifier.text, data.shown)
            verify(!findChild(label, "eventIdCopied").visible)
            mouseClick(identifier)
            verify(findChild(label, "eventIdCopied").visible)
            compare(pasted(), data.shown)
            // A click never leaves a cursor or a visible selection.
            compare(identifier.selectionColor, Qt.rgba(0, 0, 0, 0))
        }

        function test_copied_notice_keeps_the_first_clicks_second() {
            const label = createTemporaryObject(labelComponent, root, { value: "abc" })
            const notice = findChild(label, "eventIdCopied")
            const identifier = findChild(label, "eventIdValue")
            const first = Date.now()
            mouseClick(identifier)
            verify(notice.visible)
            wait(600)
            mouseClick(identifier)
            verify(notice.visible)
            tryVerify(() => !notice.visible, 2000)
            const shownFor = Date.now() - first
            // Restarted by the second click it would stay about 1600 ms.
            verify(shownFor >= 950 && shownFor < 1450, "shown for " + shownFor + " ms")
        }

        function test_tool_window_keeps_its_size() {
            const tool = createTemporaryObject(toolComponent, root, { eventId: "e-1" })
            tool.show()
            tryVerify(() => tool.visible, 2000)
            const width = tool.width
            const height = tool.height
            compare(width, 420)
            compare(tool.minimumWidth, width)
            compare(tool.maximumWidth, width)
            compare(tool.minimumHeight, height)
            compare(tool.maximumHeight, height)
            compare(tool.windowHeight, height)
            compare(tool.topSpacer.height, height * 0.1)
            compare(tool.title, "Edit Tool")
            compare(tool.modality, Qt.ApplicationModal)
            verify(!tool.isEdit)
            compare(findChild(tool.idLabel, "eventIdValue").text, "e-1")
            compare(findChild(tool.panel, "inBarLabel").font.pixelSize, tool.theme.default_font.pixelSize)

            tool.contentWidth = 700
            tool.panel.hasDuration = false
            compare(tool.width, width)
            compare(tool.height, height)
        }

        function test_tool_window_closing() {
            const tool = createTemporaryObject(toolComponent, root)
            const closing = spyOn(tool, "windowClosing")
            tool.show()
            tryVerify(() => tool.visible, 2000)
            tool.close()
            tryCompare(closing, "count", 1, 2000)
            verify(!tool.visible)
        }
    }
}
