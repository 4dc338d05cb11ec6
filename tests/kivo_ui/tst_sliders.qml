import QtQuick
import QtQuick.Controls
import QtTest
import com.velmoraworks.kivo_ui

Item {
    id: root
    width: 500
    height: 400

    KivoTheme { id: theme }

    readonly property real minus6dB: 0.7866278611

    Component {
        id: volume
        KivoCustomVolumeSlider {
            property var seenOnMoved: []
            x: 20
            y: 20
            width: 300
            onMoved: seenOnMoved.push(value)
        }
    }
    Component {
        id: slider
        KivoCustomSlider {
            property var seenOnMoved: []
            x: 20
            y: 100
            width: 300
            onMoved: seenOnMoved.push(value)
        }
    }
    Component { id: dial; KivoCustomDial { x: 20; y: 200 } }
    // A list taller than its view, scrolled part way, as the mixer's tracks
    // are on a small screen.
    Component {
        id: scrollingList
        Flickable {
            id: listRoot
            property alias dial: listDial
            property alias volume: listVolume
            property int moves: 0
            property int shortcuts: 0
            width: 400
            height: 150
            // as the window's Advance shortcut takes Right
            Shortcut {
                sequences: ["Right", "Left"]
                onActivated: listRoot.shortcuts++
            }
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: 1000
            contentY: 100
            KivoCustomDial {
                id: listDial
                y: 160
                width: 35
                value: 0.5
                onMoved: parent.parent.moves++
            }
            KivoCustomVolumeSlider {
                id: listVolume
                x: 60
                y: 160
                width: 200
                value: 0.5
                onMoved: parent.parent.moves++
            }
        }
    }
    Component { id: spy; SignalSpy {} }

    KivoTestCase {
        name: "Sliders"

        function decibels(value) {
            return 25 * Math.log(value)
        }

        // The base slider emits moved() as the user drags; so does this.
        function test_volume_snap_window_data() {
            return [
                { tag: "just inside below", value: 0.7578508, snapped: true },
                { tag: "just inside above", value: 0.8154049, snapped: true },
                { tag: "at -6.5 dB", value: Math.exp(-6.5 / 25), snapped: true },
                { tag: "below the window", value: 0.7570, snapped: false },
                { tag: "above the window", value: 0.8160, snapped: false },
                { tag: "at -5 dB", value: Math.exp(-5 / 25), snapped: false }
            ]
        }

        function test_volume_snap_window(data) {
            const control = createTemporaryObject(volume, root)
            control.value = data.value
            control.moved()
            compare(control.value, data.snapped ? root.minus6dB : data.value)
            compare(control.seenOnMoved[0], control.value, "the view's handler reads the snapped value")
        }

        function handleX(control, value) {
            const position = (value - control.from) / (control.to - control.from)
            return control.leftPadding + control.handle.width / 2
                   + position * (control.availableWidth - control.handle.width)
        }

        function test_drag_stays_on_the_mark() {
            const control = createTemporaryObject(volume, root, { value: 0.5 })
            const y = control.height / 2
            mousePress(control, handleX(control, 0.5), y)
            mouseMove(control, handleX(control, 0.77), y)
            compare(control.value, root.minus6dB)
            mouseMove(control, handleX(control, 0.80), y)
            compare(control.value, root.minus6dB)
            mouseRelease(control, handleX(control, 0.80), y)
            compare(control.value, root.minus6dB)
            mousePress(control, handleX(control, control.value), y)
            mouseMove(control, handleX(control, 0.9), y)
            mouseRelease(control, handleX(control, 0.9), y)
            verify(Math.abs(control.value - 0.9) < 0.01, String(control.value))
        }

        function typeValue(control, text, key) {
            mouseClick(control, 30, control.height / 2, Qt.RightButton)
            const popup = findChild(control, "valuePopup")
            waitForPopup(popup)
            const field = findChild(control, "valueField")
            verify(field.field.activeFocus, "the popup's field has the focus")
            field.text = text
            keyClick(key === undefined ? Qt.Key_Return : key)
            return popup
        }

        function test_typed_decibels_data() {
            return [
                { tag: "-5.5 snaps to -6", text: "-5.5", decibels: -6 },
                { tag: "-5", text: "-5", decibels: -5 },
                { tag: "-6 dB with a unit", text: "-6 dB", decibels: -6 },
                { tag: "10 is held at 0 dB", text: "10", decibels: 0 },
                { tag: "-100 is held at -80 dB", text: "-100", decibels: -80 },
                { tag: "no number gives -80 dB", text: "loud", decibels: -80 }
            ]
        }

        function test_typed_decibels(data) {
            const control = createTemporaryObject(volume, root, { value: 0.5 })
            const popup = typeValue(control, data.text)
            tryVerify(() => !popup.visible, 2000)
            fuzzyCompare(decibels(control.value), data.decibels, 0.0001)
            compare(control.seenOnMoved.length, 1)
        }

        function test_popup_shows_the_value() {
            const control = createTemporaryObject(volume, root, { value: root.minus6dB })
            mouseClick(control, 30, control.height / 2, Qt.RightButton)
            const popup = findChild(control, "valuePopup")
            waitForPopup(popup)
            compare(popup.width, 200)
            compare(popup.height, 50)
            compare(findChild(control, "valueField").text, "-6.000")
            mouseClick(findChild(control, "okButton"))
            tryVerify(() => !popup.visible, 2000)
            compare(control.seenOnMoved.length, 1)
        }

        function test_keypad_enter_does_not_apply() {
            const control = createTemporaryObject(volume, root, { value: 0.5 })
            const popup = typeValue(control, "-3", Qt.Key_Enter)
            verify(popup.visible)
            compare(control.value, 0.5)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !popup.visible, 2000)
            compare(control.seenOnMoved.length, 0)
        }

        function test_plain_slider_popup_uses_three_decimals() {
            const control = createTemporaryObject(slider, root, { value: 0.25 })
            const popup = typeValue(control, "0.125")
            tryVerify(() => !popup.visible, 2000)
            compare(control.value, 0.125)
            compare(findChild(control, "valueField").text, "0.125")
        }

        function test_arrow_keys_stop_at_the_mark_data() {
            return [
                { tag: "Right from below", start: 0.70, key: Qt.Key_Right },
                { tag: "Left from above", start: 0.88, key: Qt.Key_Left }
            ]
        }

        function test_arrow_keys_stop_at_the_mark(data) {
            const control = createTemporaryObject(volume, root, { value: data.start })
            control.forceActiveFocus()
            verify(control.isFocused)
            for (let i = 0; i < 20; ++i)
                keyClick(data.key)
            compare(control.value, root.minus6dB)
            compare(control.seenOnMoved.length, 20)
        }

        function test_arrow_keys_default_step_data() {
            return [
                { tag: "Right", key: Qt.Key_Right, value: 1 },
                { tag: "Left", key: Qt.Key_Left, value: 0 }
            ]
        }

        function test_arrow_keys_default_step(data) {
            const control = createTemporaryObject(slider, root, { value: 0.3 })
            compare(control.sliderStep, 5.0)
            control.forceActiveFocus()
            keyClick(data.key)
            compare(control.value, data.value)
            keyClick(data.key)
            compare(control.value, data.value)
            compare(control.seenOnMoved.length, 2, "moved also at the end of the range")
        }

        function test_alt_right_click_resets_data() {
            return [
                { tag: "to the mark", properties: { value: 0.9 }, value: 0.5 },
                { tag: "no mark gives 0", properties: { value: 0.9, showZeroMark: false }, value: 0 },
                { tag: "no mark, 0 outside the range", properties: { from: 1, to: 3, value: 2.5, showZeroMark: false },
                  value: 1 }
            ]
        }

        function test_alt_right_click_resets(data) {
            const control = createTemporaryObject(slider, root, data.properties)
            mouseClick(control, 30, control.height / 2, Qt.RightButton, Qt.AltModifier)
            compare(control.value, data.value)
            compare(control.seenOnMoved.length, 1)
            verify(!findChild(control, "valuePopup").visible)
        }

        function test_snap_switched_off() {
            const hidden = createTemporaryObject(slider, root, { showZeroMark: false, value: 0.51 })
            hidden.moved()
            compare(hidden.value, 0.51)
            verify(!findChild(hidden, "zeroMark").visible)
            const tolerant = createTemporaryObject(slider, root, { from: 1, to: 3, zeroMark: 1, snapTolerance: 0,
                                                                   value: 1.01 })
            tolerant.moved()
            compare(tolerant.value, 1.01)
            verify(findChild(tolerant, "zeroMark").visible)
        }

        function test_zero_mark_sits_under_the_handle() {
            const control = createTemporaryObject(volume, root, { value: root.minus6dB })
            const mark = findChild(control, "zeroMark")
            const markCentre = mark.mapToItem(control, mark.width / 2, 0).x
            const handleCentre = control.handle.x + control.handle.width / 2
            fuzzyCompare(markCentre, handleCentre, 0.01)
            compare(mark.height, 4 + 15)
        }

        function test_volume_tool_tip() {
            const control = createTemporaryObject(volume, root, { value: root.minus6dB })
            const tip = findChild(control, "volumeToolTip")
            compare(tip.text, "Value: -6.0 dB")
            compare(tip.delay, 500)
            control.forceActiveFocus()
            tryVerify(() => tip.visible, 2000)
            control.value = 1.0
            compare(tip.text, "Value: 0.0 dB")
        }

        // The knob's shadow is a picture laid under it: the window darkens
        // right beside the knob, less two pixels out, not at all nine out,
        // and no offscreen pass draws it.
        function test_knob_shadow_data() {
            return [
                { tag: "1 px below", x: 0.5, y: 1, dx: 0, dy: 0.5, least: 35, most: 90 },
                { tag: "2 px below", x: 0.5, y: 1, dx: 0, dy: 1.5, least: 15, most: 60 },
                { tag: "1 px above", x: 0.5, y: 0, dx: 0, dy: -0.5, least: 35, most: 90 },
                { tag: "1 px left, top row", x: 0, y: 0, dx: -0.5, dy: 1.5, least: 30, most: 80 },
                { tag: "9 px below", x: 0.5, y: 1, dx: 0, dy: 8.5, least: 0, most: 2 }
            ]
        }

        function test_knob_shadow(data) {
            const control = createTemporaryObject(slider, root, { value: 0.2 })
            compare(offscreenPasses(control), [])
            const knob = control.handle
            verify(waitForRendering(control))
            const image = grabImage(root)
            const depth = darkerBy(image, root, knob, data.x * knob.width + data.dx, data.y * knob.height + data.dy,
                                   knob.width / 2, knob.height + 30)
            verify(depth >= data.least && depth <= data.most, "depth " + depth)
        }

        function test_dial_snap_data() {
            return [
                { tag: "0.09 gives 0", value: 0.09, result: 0 },
                { tag: "0.1 stays", value: 0.1, result: 0.1 },
                { tag: "-0.05 gives 0", value: -0.05, result: 0 },
                { tag: "-0.5 stays", value: -0.5, result: -0.5 }
            ]
        }

        function test_dial_snap(data) {
            const control = createTemporaryObject(dial, root)
            compare(control.from, -1)
            compare(control.to, 1)
            compare(control.width, 25)
            control.value = data.value
            control.moved()
            compare(control.value, data.result)
        }

        // Each control in a scrolling list takes its own drag, wheel and
        // keys and tells its holder; the list stays where it was.
        function test_controls_in_a_scrolling_list_data() {
            return [
                { tag: "dial dragged right", control: "dial", input: "drag", by: 20, up: true },
                { tag: "dial dragged left, drifting down", control: "dial", input: "drag", by: -20, drift: 30,
                  up: false },
                { tag: "dial wheel up", control: "dial", input: "wheel", by: 120, up: true },
                { tag: "dial wheel down", control: "dial", input: "wheel", by: -120, up: false },
                { tag: "dial Right key after a click", control: "dial", input: "key", key: Qt.Key_Right, up: true },
                { tag: "dial Left key after a click", control: "dial", input: "key", key: Qt.Key_Left, up: false },
                { tag: "volume wheel up", control: "volume", input: "wheel", by: 120, up: true },
                { tag: "volume wheel down", control: "volume", input: "wheel", by: -120, up: false },
                { tag: "volume Right key after a click", control: "volume", input: "key", key: Qt.Key_Right,
                  up: true },
                { tag: "volume Left key after a click", control: "volume", input: "key", key: Qt.Key_Left,
                  up: false }
            ]
        }

        function test_controls_in_a_scrolling_list(data) {
            const list = createTemporaryObject(scrollingList, root)
            waitForRendering(list)
            const control = list[data.control]
            const x = control.width / 2
            const y = control.height / 2
            if (data.input === "drag") {
                const drift = data.drift || 0
                mousePress(control, x, y)
                for (let step = 1; step <= 10; ++step)
                    mouseMove(control, x + data.by * step / 10, y + drift * step / 10)
                mouseRelease(control, x + data.by, y + drift)
            } else if (data.input === "wheel") {
                mouseWheel(control, x, y, 0, data.by)
            } else {
                mouseClick(control, x, y)
                verify(control.activeFocus, "a click gives the keys")
                // where the click put the volume slider's handle
                control.value = 0.5
                list.moves = 0
                keyClick(data.key)
            }
            verify(data.up ? control.value > 0.5 : control.value < 0.5, String(control.value))
            verify(list.moves > 0, "the holder hears of it")
            compare(list.shortcuts, 0, "the window's shortcut left alone")
            compare(list.contentY, 100)
        }

        // With Shift held a drag moves the handle a tenth of the way.
        function test_fine_drag_data() {
            return [
                { tag: "plain", modifiers: Qt.NoModifier, share: 1 },
                { tag: "with Shift", modifiers: Qt.ShiftModifier, share: 0.1 }
            ]
        }

        function test_fine_drag(data) {
            const control = createTemporaryObject(slider, root, { value: 0.2, showZeroMark: false })
            const y = control.height / 2
            const from = handleX(control, 0.2)
            const travel = control.availableWidth - control.handle.width
            mousePress(control, from, y, Qt.LeftButton, data.modifiers)
            for (let step = 1; step <= 10; ++step)
                mouseMove(control, from + 0.5 * travel * step / 10, y, -1, Qt.LeftButton, data.modifiers)
            mouseRelease(control, from + 0.5 * travel, y, Qt.LeftButton, data.modifiers)
            fuzzyCompare(control.value, 0.2 + 0.5 * data.share, 0.02)
            compare(control.seenOnMoved[control.seenOnMoved.length - 1], control.value)
        }

        function test_dial_turns_by_horizontal_drag() {
            const control = createTemporaryObject(dial, root)
            compare(control.inputMode, Dial.Horizontal)
            mousePress(control, 12, 12)
            mouseMove(control, 40, 12)
            mouseRelease(control, 40, 12)
            verify(control.value > 0.1, String(control.value))
        }
    }
}
