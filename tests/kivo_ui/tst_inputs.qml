import QtQuick
import QtQuick.Controls
import QtTest
import com.velmoraworks.kivo_ui

Item {
    id: root
    width: 500
    height: 400

    KivoTheme { id: theme }

    Component { id: customSpin; CustomSpinBox { x: 20; y: 20; width: 150 } }
    Component { id: recessedSpin; RecessedSpinBox { x: 20; y: 80 } }
    Component { id: recessedInput; RecessedTextInput { x: 20; y: 140; width: 200; text: "Marker 1" } }
    Component { id: neighbour; RecessedTextInput { x: 20; y: 200; width: 200; text: "Other" } }
    Component { id: spy; SignalSpy {} }

    KivoTestCase {
        name: "Inputs"

        function minus(box) { return findChild(box, "decrementButton") }
        function plus(box) { return findChild(box, "incrementButton") }

        // Types text into the field and leaves it.
        function typeInto(box, text) {
            const field = findChild(box, "field")
            field.text = text
            field.editingFinished()
        }

        function test_custom_spin_validation_data() {
            return [
                { tag: "above the range", typed: "150", underflow: false, from: 0, shown: "99", value: 99,
                  minus: true, plus: false },
                { tag: "below the range", typed: "-3", underflow: false, from: 0, shown: "0", value: 0,
                  minus: false, plus: true },
                { tag: "digits then letters", typed: "12ab", underflow: false, from: 0, shown: "12", value: 12,
                  minus: true, plus: true },
                { tag: "letters only", typed: "abc", underflow: false, from: 0, shown: "5", value: 5,
                  minus: true, plus: true },
                { tag: "Infinite typed without infinity", typed: "Infinite", underflow: false, from: 0, shown: "5",
                  value: 5, minus: true, plus: true },
                { tag: "Infinite typed with infinity", typed: "Infinite", underflow: true, from: 1, shown: "Infinite",
                  value: 0, minus: false, plus: true },
                { tag: "letters with infinity", typed: "xyz", underflow: true, from: 1, shown: "Infinite",
                  value: 0, minus: false, plus: true },
                { tag: "leading blank and sign", typed: "  +7", underflow: false, from: 0, shown: "7", value: 7,
                  minus: true, plus: true }
            ]
        }

        function test_custom_spin_validation(data) {
            const box = createTemporaryObject(customSpin, root,
                                              { from: data.from, to: 99, underflowWithInfinite: data.underflow,
                                                intValue: 5 })
            compare(box.value, "5")
            typeInto(box, data.typed)
            compare(findChild(box, "field").text, data.shown)
            compare(box.value, data.shown)
            compare(box.intValue, data.value)
            compare(minus(box).enabled, data.minus)
            compare(plus(box).enabled, data.plus)
        }

        function test_custom_spin_infinite_step() {
            const box = createTemporaryObject(customSpin, root, { from: 1, to: 99, underflowWithInfinite: true })
            compare(box.intValue, 1)
            verify(minus(box).enabled, "at from the - button stays enabled")
            mouseClick(minus(box))
            compare(box.value, "Infinite")
            compare(box.intValue, 0)
            verify(!minus(box).enabled)
            mouseClick(plus(box))
            compare(box.value, "1")
            compare(box.intValue, 1)
        }

        function test_custom_spin_given_value_out_of_range() {
            const box = createTemporaryObject(customSpin, root, { from: 0, to: 99 })
            box.intValue = 150
            compare(box.intValue, 99)
            compare(box.value, "99")
            verify(!plus(box).enabled)
            box.intValue = -10
            compare(box.intValue, 0)
            compare(box.value, "0")
            verify(!minus(box).enabled)
        }

        function test_custom_spin_starting_value() {
            const box = createTemporaryObject(customSpin, root, { from: 0, to: 127, intValue: 0 })
            compare(box.value, "0")
            verify(!minus(box).enabled)
            verify(plus(box).enabled)
        }

        function test_double_click_steps_data() {
            return [
                { tag: "custom spin box steps twice", custom: true, steps: 2 },
                { tag: "recessed spin box emits once", custom: false, steps: 1 }
            ]
        }

        function test_double_click_steps(data) {
            if (data.custom) {
                const box = createTemporaryObject(customSpin, root, { intValue: 5 })
                mouseDoubleClickSequence(plus(box))
                compare(box.intValue, 5 + data.steps)
                wait(Qt.styleHints.mouseDoubleClickInterval + 50)
                mouseClick(plus(box))
                compare(box.intValue, 6 + data.steps, "a later click steps once")
            } else {
                const box = createTemporaryObject(recessedSpin, root, { from: 0, to: 99 })
                const increments = createTemporaryObject(spy, root, { target: box, signalName: "incrementValue" })
                mouseDoubleClickSequence(box.incrementButton)
                compare(increments.count, data.steps)
                wait(Qt.styleHints.mouseDoubleClickInterval + 50)
                mouseClick(box.incrementButton)
                compare(increments.count, data.steps + 1, "a later click counts")
            }
        }

        function test_recessed_spin_start_data() {
            return [
                { tag: "infinity from 0", from: 0, defaultValue: undefined, shown: "∞", value: 0,
                  minus: false, plus: true },
                { tag: "text 2 from 1", from: 1, defaultValue: "2", shown: "2", value: 2, minus: true, plus: true },
                { tag: "infinity from 1 leaves 1", from: 1, defaultValue: undefined, shown: "∞", value: 1,
                  minus: true, plus: true }
            ]
        }

        function test_recessed_spin_start(data) {
            const properties = { from: data.from, to: 99 }
            if (data.defaultValue !== undefined)
                properties.defaultValue = data.defaultValue
            const box = createTemporaryObject(recessedSpin, root, properties)
            compare(box.value, data.shown)
            compare(findChild(box, "field").text, data.shown)
            compare(box.intValue, data.value)
            compare(box.decrementButton.enabled, data.minus)
            compare(box.incrementButton.enabled, data.plus)
        }

        function test_recessed_spin_buttons_only_signal() {
            const box = createTemporaryObject(recessedSpin, root, { from: 0, to: 3, defaultValue: "2" })
            const increments = createTemporaryObject(spy, root, { target: box, signalName: "incrementValue" })
            const decrements = createTemporaryObject(spy, root, { target: box, signalName: "decrementValue" })
            mouseClick(box.incrementButton)
            compare(increments.count, 1)
            compare(box.value, "2")
            compare(box.intValue, 2)
            mouseClick(box.decrementButton)
            compare(decrements.count, 1)
            // The user keeps intValue current; the buttons follow it.
            box.intValue = 3
            verify(!box.incrementButton.enabled)
            verify(box.decrementButton.enabled)
            box.intValue = 0
            verify(!box.decrementButton.enabled)
            verify(box.incrementButton.enabled)
        }

        function test_recessed_spin_value_follows_typing() {
            const box = createTemporaryObject(recessedSpin, root, { from: 0, to: 99, defaultValue: "2" })
            const field = findChild(box, "field")
            field.forceActiveFocus()
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_7)
            keyClick(Qt.Key_0)
            compare(box.value, "70")
            // the integer stays the user's to set
            compare(box.intValue, 2)
            box.value = "5"
            compare(field.text, "5")
        }

        function test_recessed_input_focus_selects_all() {
            const first = createTemporaryObject(neighbour, root)
            const input = createTemporaryObject(recessedInput, root)
            const finished = createTemporaryObject(spy, root, { target: input, signalName: "editingFinished" })
            const frame = input.children[0].children[1]
            first.forceActiveFocus()
            verify(!frame.visible)
            keyClick(Qt.Key_Tab)
            verify(input.field.activeFocus)
            compare(input.field.selectedText, "Marker 1")
            verify(frame.visible)
            keyClick(Qt.Key_Tab)
            verify(!frame.visible)
            compare(finished.count, 1)
        }

        function test_recessed_input_focus_lands_in_field() {
            const input = createTemporaryObject(recessedInput, root)
            input.forceActiveFocus()
            verify(input.field.activeFocus)
            input.field.focus = false
            input.focus = false
            input.focus = true
            verify(input.field.activeFocus)
        }

        function test_recessed_input_context_menu_data() {
            return [
                { tag: "no selection", select: false, copy: false, cut: false, paste: true },
                { tag: "selection", select: true, copy: true, cut: true, paste: true }
            ]
        }

        function test_recessed_input_context_menu(data) {
            const input = createTemporaryObject(recessedInput, root)
            input.field.forceActiveFocus()
            if (data.select)
                input.field.selectAll()
            else
                input.field.deselect()
            mouseClick(input, 50, 5, Qt.RightButton)
            const menu = findChild(input, "contextMenu")
            tryVerify(() => menu.opened, 2000)
            compare(menu.count, 3)
            compare(menu.itemAt(0).text, "Copy")
            compare(menu.itemAt(1).text, "Cut")
            compare(menu.itemAt(2).text, "Paste")
            compare(menu.itemAt(0).enabled, data.copy)
            compare(menu.itemAt(1).enabled, data.cut)
            compare(menu.itemAt(2).enabled, data.paste)
            // At the field's top-left corner, not at the pointer.
            const corner = input.field.mapToItem(null, 0, 0)
            const menuCorner = menu.contentItem.parent.mapToItem(null, 0, 0)
            compare(menuCorner.x, corner.x)
            compare(menuCorner.y, corner.y)
            menu.close()
        }

        function test_recessed_input_copy_and_paste() {
            const input = createTemporaryObject(recessedInput, root)
            const other = createTemporaryObject(neighbour, root)
            input.field.forceActiveFocus()
            input.field.selectAll()
            mouseClick(input, 50, 5, Qt.RightButton)
            const menu = findChild(input, "contextMenu")
            waitForPopup(menu)
            mouseClick(menu.itemAt(0))
            tryVerify(() => !menu.visible, 2000)
            other.field.forceActiveFocus()
            other.field.text = ""
            other.field.paste()
            compare(other.field.text, "Marker 1")
        }

        function test_recessed_input_not_editable() {
            const input = createTemporaryObject(recessedInput, root)
            const background = input.children[0]
            compare(String(background.color), "#282828")
            compare(String(input.field.color), "#a4a4a4")
            input.editable = false
            verify(!input.field.enabled)
            compare(String(background.color), "#202020")
            compare(String(input.field.color), "#838383")
            mouseClick(input, 50, 5, Qt.RightButton)
            const menu = findChild(input, "contextMenu")
            wait(100)
            verify(!menu.visible, "no menu on a field that cannot be edited")
        }

        function test_recessed_input_text_edited_only_by_user() {
            const input = createTemporaryObject(recessedInput, root)
            const edited = createTemporaryObject(spy, root, { target: input, signalName: "textEdited" })
            input.text = "From code"
            compare(edited.count, 0)
            input.field.forceActiveFocus()
            keyClick(Qt.Key_A)
            compare(edited.count, 1)
            compare(input.text, "a")
        }
    }
}
