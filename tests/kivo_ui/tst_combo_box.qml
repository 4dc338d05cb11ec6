import QtQuick
import QtQuick.Controls
import QtTest
import com.velmoraworks.kivo_ui

Item {
    id: root
    width: 400
    height: 400

    KivoTheme { id: theme }

    Component {
        id: combo
        CustomComboBox {
            x: 20
            y: 20
            model: ["Quarter", "Eighth", "Sixteenth", "Triplet"]
        }
    }
    Component { id: spy; SignalSpy {} }
    ListModel {
        id: devices
        ListElement { name: "Speakers"; device: "hw:0" }
        ListElement { name: "Headphones"; device: "hw:1" }
    }

    KivoTestCase {
        name: "CustomComboBox"

        function open(box) {
            box.comboControl.forceActiveFocus()
            keyClick(Qt.Key_Space)
            waitForPopup(box.choices)
        }

        function list(box) {
            return box.choices.contentItem
        }

        function spies(box) {
            return {
                activated: createTemporaryObject(spy, root, { target: box, signalName: "activated" }),
                enter: createTemporaryObject(spy, root, { target: box, signalName: "enterPressed" })
            }
        }

        function test_keys_on_closed_box_data() {
            return [
                { tag: "Up", key: Qt.Key_Up, enter: 0 },
                { tag: "Down", key: Qt.Key_Down, enter: 0 },
                { tag: "Return", key: Qt.Key_Return, enter: 1 },
                { tag: "Enter", key: Qt.Key_Enter, enter: 1 }
            ]
        }

        function test_keys_on_closed_box(data) {
            const box = createTemporaryObject(combo, root, { currentIndex: 1 })
            const s = spies(box)
            box.comboControl.forceActiveFocus()
            keyClick(data.key)
            compare(box.currentIndex, 1)
            compare(s.enter.count, data.enter)
            compare(s.activated.count, 0)
            verify(!box.choices.visible)
        }

        // Keys pressed with the list open, from current row 1 of four.
        function test_keys_with_list_open_data() {
            return [
                { tag: "Down then Enter", keys: [Qt.Key_Down, Qt.Key_Return], index: 2, activated: [2] },
                { tag: "Down past the last row", keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Down, Qt.Key_Down,
                                                        Qt.Key_Enter], index: 3, activated: [3] },
                { tag: "Up past the first row", keys: [Qt.Key_Up, Qt.Key_Up, Qt.Key_Up, Qt.Key_Return],
                  index: 0, activated: [0] },
                { tag: "Enter on the current row", keys: [Qt.Key_Return], index: 1, activated: [1] },
                { tag: "Space on the current row", keys: [Qt.Key_Space], index: 1, activated: [] },
                { tag: "Down then Space", keys: [Qt.Key_Down, Qt.Key_Space], index: 2, activated: [] }
            ]
        }

        function test_keys_with_list_open(data) {
            const box = createTemporaryObject(combo, root, { currentIndex: 1 })
            const s = spies(box)
            open(box)
            compare(list(box).currentIndex, 1)
            for (const key of data.keys)
                keyClick(key)
            tryVerify(() => !box.choices.visible, 2000)
            compare(box.currentIndex, data.index)
            compare(s.activated.count, data.activated.length)
            for (let i = 0; i < data.activated.length; ++i)
                compare(s.activated.signalArguments[i][0], data.activated[i])
            compare(s.enter.count, 0)
        }

        function test_arrow_keys_mark_arrow_selection() {
            const box = createTemporaryObject(combo, root)
            open(box)
            verify(!box.comboControl.arrowSelection)
            keyClick(Qt.Key_Down)
            verify(box.comboControl.arrowSelection)
            const row = list(box).itemAtIndex(2)
            mouseMove(row, 10, 10)
            tryVerify(() => !box.comboControl.arrowSelection, 2000)
            keyClick(Qt.Key_Escape)
        }

        function test_mouse_choice_emits_activated() {
            const box = createTemporaryObject(combo, root)
            const s = spies(box)
            open(box)
            mouseClick(list(box).itemAtIndex(2))
            tryVerify(() => !box.choices.visible, 2000)
            compare(box.currentIndex, 2)
            compare(s.activated.count, 1)
            compare(s.activated.signalArguments[0][0], 2)
        }

        function test_keys_leave_their_row_for_the_next_opening() {
            const box = createTemporaryObject(combo, root)
            const s = spies(box)
            open(box)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Space)
            tryVerify(() => !box.choices.visible, 2000)
            compare(box.currentIndex, 1)

            mouseClick(box.comboControl)
            waitForPopup(box.choices)
            mouseClick(list(box).itemAtIndex(3))
            tryVerify(() => !box.choices.visible, 2000)
            compare(box.currentIndex, 3)

            open(box)
            compare(list(box).currentIndex, 1, "the row the keys left")
            keyClick(Qt.Key_Return)
            tryVerify(() => !box.choices.visible, 2000)
            compare(box.currentIndex, 1)
            compare(s.activated.signalArguments[s.activated.count - 1][0], 1)
        }

        function test_row_texts_data() {
            return [
                { tag: "strings without a text role", model: ["One", "Two"], textRole: "", text: "Two" },
                { tag: "strings with a text role", model: ["One", "Two"], textRole: "name", text: "Two" },
                { tag: "objects", model: [{ name: "Alpha" }, { name: "Beta" }], textRole: "name", text: "Beta" },
                { tag: "item model", model: devices, textRole: "name", text: "Headphones" }
            ]
        }

        function test_row_texts(data) {
            const box = createTemporaryObject(combo, root, { model: data.model, textRole: data.textRole })
            open(box)
            const row = list(box).itemAtIndex(1)
            compare(row.contentItem.children[0].text, data.text)
            keyClick(Qt.Key_Escape)
            box.currentIndex = 1
            compare(box.displayText, data.text, "the closed box shows the row's text")
            compare(box.mainLabel.text, data.text)
        }

        function test_values() {
            const box = createTemporaryObject(combo, root, { model: devices, textRole: "name", valueRole: "device" })
            compare(box.indexOfValue("hw:1"), 1)
            compare(box.indexOfValue("hw:9"), -1)
            compare(box.valueAt(0), "hw:0")
            const numbers = createTemporaryObject(combo, root, {
                model: [{ name: "Piano", program: 0 }, { name: "Strings", program: 48 }],
                textRole: "name", valueRole: "program" })
            compare(numbers.indexOfValue(48), 1)
            verify(box.isCompleted)
        }

        function test_popup_placement_data() {
            return [
                { tag: "room below", y: 20, rows: 3 },
                { tag: "near the bottom", y: 340, rows: 3 },
                { tag: "taller than the window", y: 100, rows: 40 }
            ]
        }

        function test_popup_placement(data) {
            const rows = []
            for (let i = 0; i < data.rows; ++i)
                rows.push("Row " + i)
            const box = createTemporaryObject(combo, root, { y: data.y, model: rows, minimumPopupWidth: 220 })
            open(box)
            const popup = box.choices
            const windowHeight = box.Window.height
            compare(popup.width, 220)
            const top = box.comboControl.mapToItem(null, 0, popup.y).y
            const contentHeight = data.rows * 40 + 2
            compare(popup.height, Math.min(contentHeight, windowHeight))
            if (data.y + box.height + contentHeight <= windowHeight)
                compare(popup.y, box.height)
            else
                compare(top + popup.height, windowHeight, "the popup's bottom meets the window's")
            keyClick(Qt.Key_Escape)
        }

        function test_row_height_data() {
            return [
                { tag: "as most boxes have it", properties: {}, height: 40 },
                { tag: "smaller rows", properties: { rowHeight: 24 }, height: 24 }
            ]
        }

        function test_row_height(data) {
            const rows = []
            for (let i = 0; i < 6; ++i)
                rows.push("Row " + i)
            data.properties.model = rows
            const box = createTemporaryObject(combo, root, data.properties)
            open(box)
            compare(list(box).itemAtIndex(1).height, data.height)
            compare(box.choices.height, 6 * data.height + 2)
            keyClick(Qt.Key_Escape)
        }

        // A holder gives the focus to the box as a whole; its keys work at
        // once, Return on the closed box and Space to open it.
        function test_focus_given_to_the_box() {
            const box = createTemporaryObject(combo, root)
            const s = spies(box)
            box.forceActiveFocus()
            verify(box.comboControl.activeFocus)
            keyClick(Qt.Key_Return)
            compare(s.enter.count, 1)
            keyClick(Qt.Key_Space)
            waitForPopup(box.choices)
            keyClick(Qt.Key_Escape)
        }

        // A holder that refills the box between openings (a tool's values
        // for the range just picked): each opening lists the rows of the
        // model of that moment, by mouse or by key, the list closed by
        // Escape or by a choice.
        function test_model_swapped_between_openings() {
            const models = [["1", "5", "10"], ["1"], ["1", "2", "4", "8"], ["1", "5", "10"], ["One", "Two"]]
            const box = createTemporaryObject(combo, root)
            for (let i = 0; i < 40; ++i) {
                const model = models[i % models.length]
                box.model = model
                box.currentIndex = 0
                // The box deleted the delegate model it had: the list must
                // not be left holding it (reading it read freed memory).
                if (i > 0)
                    verify(list(box).model === box.comboControl.delegateModel, "opening " + i)
                if (i % 2)
                    open(box)
                else {
                    mouseClick(box.comboControl)
                    waitForPopup(box.choices)
                }
                const rows = list(box)
                compare(rows.count, model.length, "opening " + i)
                const last = rows.itemAtIndex(model.length - 1)
                verify(last, "opening " + i)
                compare(last.contentItem.children[0].text, model[model.length - 1], "opening " + i)
                if (i % 3 === 2)
                    mouseClick(last)
                else
                    keyClick(Qt.Key_Escape)
                tryVerify(() => !box.choices.visible, 2000)
            }
        }

        // The model swapped while the list is on its way in or open.
        function test_model_swapped_while_open() {
            const box = createTemporaryObject(combo, root)
            for (let i = 0; i < 20; ++i) {
                box.model = i % 2 ? ["1", "5", "10"] : ["1", "2", "4", "8"]
                box.comboControl.forceActiveFocus()
                keyClick(Qt.Key_Space)
                box.model = i % 2 ? ["1"] : ["1", "3", "6"]
                waitForPopup(box.choices)
                compare(list(box).count, box.count, "opening " + i)
                box.model = ["1", "7", "14"]
                tryCompare(list(box), "count", 3)
                tryVerify(() => list(box).itemAtIndex(2), 2000, "opening " + i)
                compare(list(box).itemAtIndex(2).contentItem.children[0].text, "14")
                keyClick(Qt.Key_Escape)
                tryVerify(() => !box.choices.visible, 2000)
            }
        }

        // A notch of the wheel over the open list moves the desktop's wheel
        // lines of rows, and never past either end.
        function test_wheel_notches_move_rows_data() {
            const lines = Qt.styleHints.wheelScrollLines
            return [
                { tag: "one notch down", notches: [-1], rows: lines },
                { tag: "two notches down", notches: [-1, -1], rows: 2 * lines },
                { tag: "down and back up", notches: [-3, 2], rows: lines },
                { tag: "up at the top", notches: [1], rows: 0 },
                { tag: "past the last row", notches: [-40], end: true }
            ]
        }

        function test_wheel_notches_move_rows(data) {
            const rows = []
            for (let i = 0; i < 60; ++i)
                rows.push("Bar " + (i + 1))
            const box = createTemporaryObject(combo, root, { y: 0, model: rows, rowHeight: 30 })
            open(box)
            const view = list(box)
            compare(view.contentY, view.originY)
            for (const notches of data.notches)
                mouseWheel(view, 20, 100, 0, notches * 120)
            compare(view.contentY - view.originY, data.end ? 60 * 30 - view.height : data.rows * 30)
            verify(!view.moving, "no flick after the step")
            keyClick(Qt.Key_Escape)
        }

        function test_popup_width_follows_box() {
            const box = createTemporaryObject(combo, root)
            compare(box.width, 120)
            compare(box.height, 30)
            open(box)
            compare(box.choices.width, 120)
            keyClick(Qt.Key_Escape)
        }
    }
}
