import QtQuick
import QtQuick.Controls
import QtTest
import com.velmoraworks.kivo_ui

Item {
    id: root
    width: 400
    height: 300

    KivoTheme { id: theme }

    Component { id: flatButton; FlatButton { x: 20; y: 20; text: "Button" } }
    Component { id: graphicButton; GraphicButton { x: 20; y: 100; text: "Marker" } }
    Component { id: checkBox; CustomCheckbox { x: 20; y: 200; checkboxTextStr: "Loop" } }
    Component { id: otherFocus; FlatButton { x: 300; y: 250; text: "Other" } }

    KivoTestCase {
        name: "Buttons"

        function test_flat_colours_data() {
            return [
                { tag: "default resting", flags: { isDefault: true }, state: "rest", colour: "#26a5de" },
                { tag: "default hovered", flags: { isDefault: true }, state: "hover", colour: "#42c4ff" },
                { tag: "default pressed", flags: { isDefault: true }, state: "press", colour: "#186a8e" },
                { tag: "default focused", flags: { isDefault: true }, state: "focus", colour: "#42c4ff" },
                { tag: "cancel resting", flags: { isCancel: true }, state: "rest", colour: "#de2926" },
                { tag: "cancel hovered", flags: { isCancel: true }, state: "hover", colour: "#ff4542" },
                { tag: "cancel pressed", flags: { isCancel: true }, state: "press", colour: "#8e1a18" },
                { tag: "plain resting", flags: {}, state: "rest", colour: "#525252" },
                // Qt 6.4's lighter rounds this one down: #666666 rather than #676767.
                { tag: "plain hovered", flags: {}, state: "hover", colour: "#666666" },
                { tag: "plain pressed", flags: {}, state: "press", colour: "#353535" },
                { tag: "default and cancel", flags: { isDefault: true, isCancel: true }, state: "rest", colour: "#26a5de" },
                { tag: "default disabled", flags: { isDefault: true, enabled: false }, state: "hover", colour: "#424242" },
                { tag: "plain disabled", flags: { enabled: false }, state: "rest", colour: "#424242" }
            ]
        }

        function test_flat_colours(data) {
            const button = createTemporaryObject(flatButton, root, data.flags)
            verify(button)
            if (data.state === "hover" || data.state === "press")
                mouseMove(button, button.width / 2, button.height / 2)
            if (data.state === "press")
                mousePress(button, button.width / 2, button.height / 2)
            if (data.state === "focus")
                button.forceActiveFocus()
            compare(String(button.background.color), data.colour)
            if (data.state === "press")
                mouseRelease(button, button.width / 2, button.height / 2)
        }

        function test_flat_label() {
            const button = createTemporaryObject(flatButton, root, { isDefault: true })
            const label = button.contentItem.children[0].children[1]
            compare(String(label.color), "#ffffff")
            compare(label.opacity, 1.0)
            button.enabled = false
            compare(String(label.color), "#ffffff")
            compare(label.opacity, 0.3)
        }

        function test_flat_image_and_label_centred_together() {
            const button = createTemporaryObject(flatButton, root)
            const row = button.contentItem.children[0]
            const image = row.children[0]
            const label = row.children[1]
            verify(!button.hasImageSource)
            verify(!image.visible)
            compare(row.width, label.width)
            button.imageSource = "qrc:/images/arrow_drop_down.svg"
            waitForItemPolished(row)
            verify(button.hasImageSource)
            verify(image.visible)
            compare(label.x - (image.x + image.width), 6)
            compare(row.width, 18 + 6 + label.width)
            compare(button.implicitWidth, row.width + 25)
            compare(button.implicitHeight, 25)
            button.highVisMode = true
            compare(button.implicitHeight, 35)
            compare(button.implicitWidth, row.width + 35)
        }

        function test_flat_tool_tip() {
            const button = createTemporaryObject(flatButton, root)
            compare(button.toolTip.delay, 500)
            mouseMove(button, 5, 5)
            verify(!button.toolTip.visible)
            button.toolTip.text = "Help"
            const shown = Date.now()
            tryVerify(() => button.toolTip.visible, 3000)
            verify(Date.now() - shown >= 450, "shown after the delay")
        }

        function test_graphic_height_data() {
            return [
                { tag: "image shown", image: "qrc:/images/arrow_drop_down.svg", showImage: true, height: 42 },
                { tag: "image hidden", image: "qrc:/images/arrow_drop_down.svg", showImage: false, height: 18 },
                { tag: "no image", image: "", showImage: true, height: 18 }
            ]
        }

        function test_graphic_height(data) {
            const button = createTemporaryObject(graphicButton, root,
                                                 { imageSource: data.image, showImage: data.showImage })
            compare(button.height, data.height)
            compare(button.width, 64)
        }

        // The face's shadow is a picture under it, 2 px down and right: the
        // window darkens a few pixels below the face and beside its right
        // edge, hardly above it, and not 10 px out; no offscreen pass draws it.
        function test_graphic_shadow_data() {
            return [
                { tag: "3 px below", image: "qrc:/images/arrow_drop_down.svg", x: 0.5, y: 1, dx: 0, dy: 2.5,
                  least: 25, most: 65 },
                { tag: "1 px right", image: "qrc:/images/arrow_drop_down.svg", x: 1, y: 0.5, dx: 0.5, dy: 0,
                  least: 55, most: 95 },
                { tag: "3 px below, no image", image: "", x: 0.5, y: 1, dx: 0, dy: 2.5, least: 25, most: 65 },
                { tag: "1 px above", image: "qrc:/images/arrow_drop_down.svg", x: 0.5, y: 0, dx: 0, dy: -0.5,
                  least: 5, most: 25 },
                { tag: "10 px below", image: "qrc:/images/arrow_drop_down.svg", x: 0.5, y: 1, dx: 0, dy: 9.5,
                  least: 0, most: 2 }
            ]
        }

        function test_graphic_shadow(data) {
            const button = createTemporaryObject(graphicButton, root, { imageSource: data.image })
            compare(offscreenPasses(button), [])
            verify(waitForRendering(button))
            const image = grabImage(root)
            const depth = darkerBy(image, root, button, data.x * button.width + data.dx,
                                   data.y * button.height + data.dy, button.width / 2, button.height + 30)
            verify(depth >= data.least && depth <= data.most, "depth " + depth)
        }

        function test_graphic_focus_and_return() {
            const button = createTemporaryObject(graphicButton, root)
            const other = createTemporaryObject(otherFocus, root)
            const clicks = createTemporaryObject(signalSpy, root, { target: button, signalName: "clicked" })
            const face = button.children[0]
            mouseClick(face)
            compare(clicks.count, 1)
            verify(!face.activeFocus, "a click gives no focus")

            other.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(face.activeFocus, "Tab reaches the face")
            const highlight = face.background.children[0]
            verify(highlight.visible)
            keyClick(Qt.Key_Return)
            compare(clicks.count, 2)
        }

        function test_graphic_press_and_disabled() {
            const button = createTemporaryObject(graphicButton, root,
                                                 { imageSource: "qrc:/images/arrow_drop_down.svg" })
            const face = button.children[0]
            compare(String(face.background.color), "#202020")
            mousePress(face, 10, 10)
            compare(face.x, 2)
            compare(face.y, 2)
            compare(String(face.background.color), "#2a2a2a")
            mouseRelease(face, 10, 10)
            compare(face.x, 0)

            button.enabled = false
            compare(String(face.background.color), "#2b2b2b")
            const image = face.contentItem.children[0]
            const caption = face.contentItem.children[1]
            compare(image.opacity, 0.3)
            compare(String(caption.color), "#666666")
            compare(button.height, 42)
        }

        function test_checkbox_label_data() {
            return [
                { tag: "theme colour", colour: undefined, expected: "<font color='#a4a4a4'>Loop</font>" },
                { tag: "white", colour: "white", expected: "<font color='white'>Loop</font>" }
            ]
        }

        function test_checkbox_label(data) {
            const box = createTemporaryObject(checkBox, root)
            if (data.colour !== undefined)
                box.checkboxTextColor = data.colour
            compare(box.text, data.expected)
            compare(box.contentItem.textFormat, Text.RichText)
        }

        function test_checkbox_markup_takes_effect() {
            const box = createTemporaryObject(checkBox, root, { checkboxTextStr: "<b>Bold</b>" })
            compare(box.text, "<font color='#a4a4a4'><b>Bold</b></font>")
        }

        function test_checkbox_indicator() {
            const box = createTemporaryObject(checkBox, root)
            const square = box.indicator.children[0]
            const tick = box.indicator.children[1]
            compare(String(square.color), "#ffffff")
            verify(!tick.visible)
            mouseClick(box)
            verify(box.checked)
            compare(String(square.color), String(Qt.color("steelblue")))
            verify(tick.visible)
            compare(box.width >= 22, true)
        }

        Component { id: signalSpy; SignalSpy {} }
    }
}
