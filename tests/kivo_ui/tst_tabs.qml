import QtQuick
import QtQuick.Controls
import QtTest
import com.velmoraworks.kivo_ui

Item {
    id: root
    width: 600
    height: 300

    KivoTheme { id: theme }

    Component {
        id: customBar
        TabBar {
            x: 10
            y: 10
            CustomTabButton { text: "Playlist"; source: "qrc:/images/arrow_drop_down.svg" }
            CustomTabButton { text: "Markers"; source: "qrc:/images/arrow_drop_down.svg" }
        }
    }
    Component {
        id: modeBar
        TabBar {
            x: 10
            y: 100
            ModeTabButton { text: "Music Edit" }
            ModeTabButton { text: "Score" }
            ModeTabButton { text: "Third" }
        }
    }
    Component {
        id: plainBar
        TabBar {
            x: 10
            y: 200
            TabButton { text: "First" }
            TabButton { text: "Second" }
        }
    }

    KivoTestCase {
        name: "Tabs"

        function strip(tab) { return findChild(tab, "topStrip") }
        function hover(tab) { mouseMove(tab, tab.width / 2, tab.height / 2) }

        function test_custom_tab_looks_data() {
            return [
                { tag: "selected, no hover effect", effect: false, index: 0, hover: false,
                  background: "#202020", strip: "#00000000" },
                { tag: "unselected hovered, no hover effect", effect: false, index: 1, hover: true,
                  background: "#191919", strip: "#00000000" },
                { tag: "selected hovered with effect", effect: true, index: 0, hover: true,
                  background: "#2a2a2a", strip: "#ffffff" },
                { tag: "unselected hovered with effect", effect: true, index: 1, hover: true,
                  background: "#2a2a2a", strip: String(Qt.color("dimgray")) },
                { tag: "unselected at rest", effect: true, index: 1, hover: false,
                  background: "#191919", strip: null }
            ]
        }

        function test_custom_tab_looks(data) {
            const bar = createTemporaryObject(customBar, root)
            const tab = bar.itemAt(data.index)
            tab.showHoverEffect = data.effect
            if (data.hover)
                hover(tab)
            else
                mouseMove(root, root.width - 5, root.height - 5)
            tryCompare(tab, "hovered", data.hover)
            compare(String(tab.background.color), data.background)
            if (data.strip === null) {
                verify(!strip(tab).visible)
            } else {
                verify(strip(tab).visible)
                compare(String(strip(tab).color), data.strip)
            }
        }

        function test_selected_strip_colour() {
            const bar = createTemporaryObject(customBar, root)
            const tab = bar.itemAt(0)
            tab.selectedColor = "white"
            compare(String(strip(tab).color), "#ffffff")
            compare(strip(tab).height, 3)
        }

        function test_selecting_removes_bottom_lines() {
            const bar = createTemporaryObject(customBar, root)
            const first = bar.itemAt(0)
            const second = bar.itemAt(1)
            verify(first.isSelected)
            verify(!second.isSelected)
            verify(!first.background.children[0].visible)
            verify(second.background.children[0].visible)
            compare(String(second.background.children[0].color), "#3c3c3c")
            compare(String(second.background.children[1].color), "#191919")
            mouseClick(second)
            compare(bar.currentIndex, 1)
            verify(second.isSelected)
            verify(!second.background.children[0].visible)
            verify(first.background.children[0].visible)
            verify(second.font.bold)
            verify(!first.font.bold)
        }

        function test_icon_colour_data() {
            return [
                { tag: "selected", index: 0, enabled: true, colour: "#ffffff" },
                { tag: "unselected", index: 1, enabled: true, colour: String(Qt.color("gray")) },
                { tag: "disabled selected", index: 0, enabled: false, colour: String(Qt.color("dimgray")) },
                { tag: "disabled unselected", index: 1, enabled: false, colour: String(Qt.color("dimgray")) }
            ]
        }

        function test_icon_colour(data) {
            const bar = createTemporaryObject(customBar, root)
            const tab = bar.itemAt(data.index)
            tab.enabled = data.enabled
            const icon = findChild(tab, "tabIcon")
            compare(offscreenPasses(tab), [])
            const label = findChild(tab, "tabLabel")
            compare(String(label.color), data.index === 0 ? "#ffffff" : "#808080")
            // The icon's own white is drawn in the overlay colour.
            const wanted = Qt.color(data.colour)
            const near = (a, b) => Math.abs(a - b) <= 2 / 255
            // Only the icon can show dimgray; the label is white or #808080.
            const drawnIn = () => {
                const image = grabImage(tab)
                for (let x = 0; x < image.width; ++x) {
                    for (let y = 0; y < image.height; ++y) {
                        const p = image.pixel(x, y)
                        if (near(p.r, wanted.r) && near(p.g, wanted.g) && near(p.b, wanted.b))
                            return true
                    }
                }
                return false
            }
            tryVerify(drawnIn, 3000, "icon drawn in " + data.colour)
        }

        function test_icon_scale_widens_tab() {
            const bar = createTemporaryObject(customBar, root)
            const tab = bar.itemAt(0)
            const icon = findChild(tab, "tabIcon")
            const height = icon.height
            const width = tab.width
            tab.iconScale = 1.4
            tryVerify(() => Math.abs(icon.height - height * 1.4) <= 1, 2000, "icon " + icon.height)
            tryVerify(() => tab.width > width, 2000)
        }

        function test_mode_tab_text_data() {
            return [
                { tag: "selected", index: 0, enabled: true, colour: "#ffffff", bold: true },
                { tag: "unselected", index: 1, enabled: true, colour: String(Qt.color("gray")), bold: false },
                { tag: "disabled", index: 0, enabled: false, colour: String(Qt.color("dimgray")), bold: true }
            ]
        }

        function test_mode_tab_text(data) {
            const bar = createTemporaryObject(modeBar, root)
            const tab = bar.itemAt(data.index)
            tab.enabled = data.enabled
            compare(String(tab.contentItem.color), data.colour)
            compare(tab.contentItem.font.bold, data.bold)
            compare(tab.implicitHeight, 35)
        }

        function test_mode_tab_strip_and_hover() {
            const bar = createTemporaryObject(modeBar, root)
            const selected = bar.itemAt(0)
            const other = bar.itemAt(1)
            verify(strip(selected).visible)
            compare(String(strip(selected).color), "#ffffff")
            compare(String(selected.background.color), "#00000000")
            verify(!strip(other).visible)
            hover(other)
            tryCompare(other, "hovered", true)
            verify(strip(other).visible)
            compare(String(strip(other).color), String(Qt.color("dimgray")))
            compare(String(other.background.color), "#2a2a2a")
        }

        function test_hidden_mode_tab_keeps_indexes() {
            const bar = createTemporaryObject(modeBar, root)
            bar.itemAt(1).visible = false
            mouseClick(bar.itemAt(2))
            compare(bar.currentIndex, 2)
            verify(bar.itemAt(2).isSelected)
        }

        function test_plain_tab_button() {
            const bar = createTemporaryObject(plainBar, root)
            const first = bar.itemAt(0)
            const second = bar.itemAt(1)
            verify(first.font.bold)
            compare(first.imageMargin, 5)
            fuzzyCompare(first.width, 1.2 * first.implicitWidth, 0.001)
            compare(String(first.contentItem.children[2].color), "#ffffff")
            compare(String(second.contentItem.children[2].color), "#808080")
            compare(String(first.background.color), "#202020")
            compare(String(second.background.color), "#191919")
        }
    }
}
