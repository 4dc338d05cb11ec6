import QtQuick
import QtTest
import com.velmoraworks.kivo_ui

Item {
    id: root
    width: 200
    height: 200

    KivoTheme { id: theme }

    Component {
        id: framedBevel
        // A coloured box on a white ground, so that the edges a bevel draws
        // outside the box can be read too.
        Rectangle {
            property alias box: box
            width: 60
            height: 40
            color: "white"
            Rectangle {
                id: box
                x: 10
                y: 10
                width: 40
                height: 20
                color: "#202020"
            }
        }
    }
    Component { id: basic; BasicBevel {} }
    Component { id: custom; CustomBevel {} }
    Component { id: recessed; RecessedBevel {} }

    Component {
        id: focusable
        Rectangle {
            width: 40
            height: 20
            color: "black"
            activeFocusOnTab: true
            FocusHighlight {
                anchors.fill: parent
                visible: parent.activeFocus
            }
        }
    }

    KivoTestCase {
        name: "Bevels"

        function pixel(image, x, y) {
            return String(image.pixel(x, y))
        }

        // Points are in the frame: the box spans x 10..49, y 10..29.
        function test_edges_data() {
            const top = { x: 30, y: 10 }, left = { x: 10, y: 20 }, right = { x: 49, y: 20 }
            const below = { x: 30, y: 30 }, inside = { x: 30, y: 20 }
            const outLeft = { x: 9, y: 20 }, outRight = { x: 50, y: 20 }
            return [
                { tag: "basic", type: basic, flags: {}, points: [
                    [top, "#2a2a2a"], [left, "#2a2a2a"], [right, "#1d1d1d"], [below, "#1d1d1d"], [inside, "#202020"] ] },
                { tag: "custom", type: custom, flags: {}, points: [
                    [top, "#2a2a2a"], [left, "#2a2a2a"], [right, "#1d1d1d"], [below, "#1d1d1d"] ] },
                { tag: "basic hidden", type: basic, flags: { hide_left: true, hide_top: true, hide_bottom: true }, points: [
                    [top, "#202020"], [left, "#202020"], [right, "#1d1d1d"], [below, "#ffffff"] ] },
                { tag: "basic wide bottom", type: basic, flags: { bevel_width: 3 }, points: [
                    [{ x: 30, y: 32 }, "#1d1d1d"], [{ x: 30, y: 33 }, "#ffffff"], [{ x: 30, y: 11 }, "#202020"] ] },
                { tag: "basic fill", type: basic, flags: { bgvisible: true, bgcolor: "red" }, points: [
                    [inside, "#ff0000"], [top, "#2a2a2a"] ] },
                { tag: "recessed", type: recessed, flags: {}, points: [
                    [outLeft, "#1d1d1d"], [outRight, "#2a2a2a"], [below, "#2a2a2a"], [top, "#1d1d1d"], [inside, "#202020"] ] },
                { tag: "recessed hide_left", type: recessed, flags: { hide_left: true }, points: [
                    [outLeft, "#1d1d1d"], [outRight, "#ffffff"] ] },
                { tag: "recessed wide top", type: recessed, flags: { bevel_width: 3 }, points: [
                    [{ x: 30, y: 12 }, "#1d1d1d"], [{ x: 30, y: 13 }, "#202020"], [{ x: 30, y: 31 }, "#ffffff"] ] }
            ]
        }

        function test_edges(data) {
            const frame = createTemporaryObject(framedBevel, root)
            const bevel = createTemporaryObject(data.type, frame.box, data.flags)
            verify(bevel)
            waitForRendering(frame)
            const image = grabImage(frame)
            for (const [point, colour] of data.points)
                compare(pixel(image, point.x, point.y), colour, "at " + point.x + "," + point.y)
        }

        function test_colours_follow_parent() {
            const frame = createTemporaryObject(framedBevel, root)
            const bevel = createTemporaryObject(basic, frame.box)
            compare(String(bevel.bevel_light_color), "#2a2a2a")
            compare(String(bevel.bevel_dark_color), "#1d1d1d")
            frame.box.color = "#404040"
            compare(String(bevel.bevel_light_color), String(Qt.lighter("#404040", 1.3)))
            compare(String(bevel.bevel_dark_color), String(Qt.lighter("#404040", 0.9)))
        }

        function test_focus_highlight() {
            const first = createTemporaryObject(focusable, root)
            const second = createTemporaryObject(focusable, root, { y: 30 })
            const highlight = first.children[0]
            verify(!highlight.visible)
            first.forceActiveFocus()
            verify(highlight.visible)
            compare(String(highlight.children[0].color), "#0f4259")
            compare(highlight.children[0].opacity, 0.7)
            second.forceActiveFocus()
            verify(!highlight.visible)
        }
    }
}
