import QtQuick
import QtQuick.Controls
import QtTest
import com.velmoraworks.kivo_ui

Item {
    id: root
    width: 500
    height: 200

    KivoTheme { id: theme }

    Component {
        id: twoTabs
        CustomTabBar {
            width: 400
            CustomTabButton { text: "Playlist"; source: "qrc:/images/single_note.svg" }
            CustomTabButton { text: "Marker List"; source: "qrc:/images/marker.svg" }
        }
    }

    KivoTestCase {
        name: "TabBar"

        function line(bar, name) { return findChild(bar, name) }
        function tab(bar, index) { return findChild(bar, "tabBar").itemAt(index) }
        function colour(image, x, y) { return String(image.pixel(x, y)) }

        function test_starts_without_a_current_tab() {
            const bar = createTemporaryObject(twoTabs, root)
            compare(bar.currentIndex, 4)
            compare(bar.currentTab, null)
            compare(bar.height, Math.floor(findChild(bar, "tabBar").implicitHeight))
            verify(bar.height > 0)
        }

        // current: the index set, or null to keep the default (no tab there)
        function test_open_under_the_current_tab_data() {
            return [
                { tag: "first current", current: 0 },
                { tag: "second current", current: 1 },
                { tag: "no tab at the index", current: null }
            ]
        }

        function test_open_under_the_current_tab(data) {
            const bar = createTemporaryObject(twoTabs, root)
            if (data.current !== null)
                bar.currentIndex = data.current
            const first = tab(bar, 0), second = tab(bar, 1)
            tryVerify(() => first.width > 0 && second.x === first.width, 2000, "tabs laid out")
            const tabsEnd = second.x + second.width
            compare(findChild(bar, "tabBar").contentWidth, tabsEnd)
            const left = line(bar, "lineLeftOfTab"), right = line(bar, "lineRightOfTab")
            for (const l of [left, right]) {
                compare(l.height, 1)
                compare(l.y, bar.height - 1)
                verify(l.z > 0)
            }
            const current = data.current === null ? null : tab(bar, data.current)
            if (current === null) {
                // one line under the whole row of tabs, joining the filler's
                compare(left.width, 0)
                compare(right.x, 0)
                compare(right.width, tabsEnd + 1)
            } else {
                compare(left.x, 0)
                compare(left.width, current.x)
                compare(right.x, current.x + current.width)
                compare(right.width, tabsEnd - current.x - current.width + 1)
            }

            // as drawn: the bottom row is light except under the current tab
            const image = grabImage(bar)
            const bottom = bar.height - 1
            const light = String(theme.bevel_light_color)
            for (const index of [0, 1]) {
                const t = tab(bar, index)
                const middle = Math.floor(t.x + t.width / 2)
                if (index === data.current)
                    verify(colour(image, middle, bottom) !== light, "open under the current tab")
                else
                    compare(colour(image, middle, bottom), light, "closed under tab " + index)
            }
            compare(colour(image, Math.floor(tabsEnd + (bar.width - tabsEnd) / 2), bottom), light)
            compare(colour(image, bar.width - 1, bottom), light)
        }

        function test_filler_bevel() {
            const bar = createTemporaryObject(twoTabs, root)
            bar.currentIndex = 0
            const tabs = findChild(bar, "tabBar")
            tryVerify(() => tabs.width > 0, 2000)
            const filler = findChild(bar, "tabBarFiller")
            compare(filler.x, tabs.width)
            compare(filler.width, bar.width - tabs.width)
            compare(filler.height, tabs.height)
            compare(String(filler.color), String(theme.default_bg_unselected_color))
            const dark = findChild(bar, "fillerBevelDark"), light = findChild(bar, "fillerBevelLight")
            compare(light.y, filler.height - theme.bevel_width)
            compare(light.height, theme.bevel_width)
            compare(light.width, filler.width)
            compare(String(light.color), String(theme.bevel_light_color))
            compare(dark.y, filler.height - 2 * theme.bevel_width)
            compare(dark.height, theme.bevel_width)
            compare(dark.width, filler.width)
            compare(String(dark.color), String(theme.bevel_dark_color))

            const image = grabImage(bar)
            const x = bar.width - 10
            compare(colour(image, x, bar.height - 1), String(theme.bevel_light_color))
            compare(colour(image, x, bar.height - 2), String(theme.bevel_dark_color))
        }

        // A click on a tab makes it current; the lines follow.
        function test_click_moves_the_opening() {
            const bar = createTemporaryObject(twoTabs, root)
            bar.currentIndex = 0
            const second = tab(bar, 1)
            tryVerify(() => second.x > 0, 2000)
            mouseClick(second)
            compare(bar.currentIndex, 1)
            compare(line(bar, "lineLeftOfTab").width, second.x)
            compare(line(bar, "lineRightOfTab").width, 1)
        }
    }
}
