import QtQuick
import QtQuick.Controls
import QtTest
import com.velmoraworks.kivo_ui

Item {
    id: root
    width: 400
    height: 300

    // The list takes its colours from this theme.
    KivoTheme { id: theme }

    Component {
        id: threeRows
        ListModel {
            ListElement { first: "Lighting desk"; second: "127.0.0.1:53000 (udp)" }
            ListElement { first: "Sound desk"; second: "127.0.0.2:53001 (tcp)" }
            ListElement { first: "Video"; second: "127.0.0.3:53002 (udp)" }
        }
    }
    Component {
        id: noRows
        ListModel {}
    }
    Component {
        id: listView
        CustomTwoColumnListView {
            x: 20
            y: 20
            width: 300
            height: 150
        }
    }
    // Something else to hold the focus first.
    Component {
        id: otherControl
        Rectangle {
            x: 20
            y: 200
            width: 50
            height: 20
            activeFocusOnTab: true
        }
    }

    KivoTestCase {
        name: "TwoColumnList"

        function makeList(modelComponent) {
            const list = createTemporaryObject(listView, root)
            list.model = createTemporaryObject(modelComponent, root)
            return list
        }

        function test_keys_data() {
            return [
                { tag: "Up with no current row", rows: 3, start: -1, key: Qt.Key_Up, expected: -1 },
                { tag: "Down with no current row", rows: 3, start: -1, key: Qt.Key_Down, expected: 0 },
                { tag: "Up on the first row", rows: 3, start: 0, key: Qt.Key_Up, expected: 0 },
                { tag: "Down on the first row", rows: 3, start: 0, key: Qt.Key_Down, expected: 1 },
                { tag: "Up on the last row", rows: 3, start: 2, key: Qt.Key_Up, expected: 1 },
                { tag: "Down on the last row", rows: 3, start: 2, key: Qt.Key_Down, expected: 2 },
                { tag: "Up on an empty list", rows: 0, start: -1, key: Qt.Key_Up, expected: -1 },
                { tag: "Down on an empty list", rows: 0, start: -1, key: Qt.Key_Down, expected: -1 }
            ]
        }

        function test_keys(data) {
            const list = makeList(data.rows > 0 ? threeRows : noRows)
            compare(list.count, data.rows)
            list.currentIndex = data.start
            list.forceActiveFocus()
            verify(list.activeFocus)
            keyClick(data.key)
            compare(list.currentIndex, data.expected)
            // twice more: still inside -1 ... count - 1
            keyClick(data.key)
            keyClick(data.key)
            verify(list.currentIndex >= -1 && list.currentIndex <= list.count - 1, "index " + list.currentIndex)
        }

        function test_click_takes_focus() {
            const other = createTemporaryObject(otherControl, root)
            const list = makeList(threeRows)
            other.forceActiveFocus()
            verify(!list.activeFocus)
            const frame = findChild(list, "focusFrame")
            verify(!frame.visible)
            const row = list.itemAtIndex(1)
            mouseClick(row, 50, row.height / 2)
            compare(list.currentIndex, 1)
            verify(list.activeFocus)
            verify(frame.visible)
            verify(findChild(list.itemAtIndex(1), "rowFocusHighlight").visible)
            verify(!findChild(list.itemAtIndex(0), "rowFocusHighlight").visible)
            compare(String(findChild(list.itemAtIndex(1), "firstText").color), "#ffffff")
            compare(String(findChild(list.itemAtIndex(0), "firstText").color), String(theme.default_text_color))
        }

        function test_tab_takes_focus() {
            const other = createTemporaryObject(otherControl, root)
            const list = makeList(threeRows)
            verify(list.activeFocusOnTab)
            other.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            if (!list.activeFocus)
                keyClick(Qt.Key_Tab)
            verify(list.activeFocus)
        }

        function test_second_column_elided_at_half_width() {
            const list = makeList(threeRows)
            list.model.setProperty(0, "second", "a destination address far too long to fit in half of the list")
            list.model.setProperty(1, "second", "short")
            const row = list.itemAtIndex(0)
            const first = findChild(row, "firstText"), second = findChild(row, "secondText")
            compare(first.x, list.leftSpacerWidth)
            compare(first.width, list.width / 2)
            compare(second.x, list.leftSpacerWidth + list.width / 2)
            compare(second.width, list.width / 2)
            compare(second.elide, Text.ElideRight)
            tryVerify(() => second.truncated, 2000, second.text + " " + second.implicitWidth)
            const brief = findChild(list.itemAtIndex(1), "secondText")
            compare(brief.text, "short")
            verify(!brief.truncated)
            compare(row.height, list.rowHeight)
            compare(row.width, list.width)
        }

        // The frame is drawn round the rows while the list has focus, over
        // the list's lighter background.
        function test_focus_frame_shows() {
            const other = createTemporaryObject(otherControl, root)
            const list = makeList(threeRows)
            list.currentIndex = -1
            other.forceActiveFocus()
            const background = findChild(list, "listBackground")
            compare(String(background.color), String(Qt.lighter(theme.default_bg_color, 1.25)))
            compare(background.height, 3 * list.rowHeight)
            const frame = findChild(list, "focusFrame")
            compare(frame.width, list.width)
            compare(frame.height, 3 * list.rowHeight)
            compare(frame.border.width, 2)
            compare(String(frame.border.color), String(theme.default_selected_color_intense))
            compare(frame.opacity, 0.7)

            const y = list.rowHeight + 5
            const before = grabImage(list)
            const plain = String(before.pixel(0, y))
            compare(plain, String(Qt.lighter(theme.default_bg_color, 1.25)))
            list.forceActiveFocus()
            waitForRendering(list)
            const after = grabImage(list)
            verify(String(after.pixel(0, y)) !== plain, "the frame's edge shows")
            compare(String(after.pixel(list.width / 4, y)), plain)
            // below the rows nothing of the list is drawn
            verify(String(after.pixel(0, 3 * list.rowHeight + 10)) !== String(after.pixel(0, y)))
        }

        function test_highlight_follows_the_current_row() {
            const list = makeList(threeRows)
            list.currentIndex = 0
            list.currentIndex = 2
            tryCompare(list.highlightItem, "y", list.itemAtIndex(2).y, 2000)
            compare(list.highlightItem.width, list.width)
            compare(list.highlightItem.height, list.rowHeight)
            compare(String(list.highlightItem.color), String(theme.default_selected_color))
        }
    }
}
