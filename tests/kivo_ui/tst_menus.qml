import QtQuick
import QtQuick.Controls
import QtTest
import com.velmoraworks.kivo_ui
import "qrc:/qt/qml/com/velmoraworks/kivo_ui/qml/molecules/shortcut_text.js" as ShortcutText

Item {
    id: root
    width: 500
    height: 500

    KivoTheme { id: theme }

    Component {
        id: mainMenu
        KivoCustomMenu {
            Action { text: "Redo"; shortcut: "Ctrl+Shift+Z" }
            Action { text: "Stop" }
            KivoCustomMenuSeparator {}
            KivoCustomMenu { title: "Past Logs" }
        }
    }
    Component {
        id: contextMenu
        CustomContextMenu {
            Action { text: "Fade 2 s" }
            Action { text: "Fade over a much longer time" }
        }
    }
    Component { id: emptyContextMenu; CustomContextMenu {} }
    Component { id: menuItem; KivoMenuItem { menuText: "Item" } }
    Component { id: toolTip; KivoToolTip {} }
    Component { id: spy; SignalSpy {} }

    KivoTestCase {
        name: "Menus"

        function test_shortcut_text_data() {
            return [
                { tag: "windows Ctrl+S", os: "windows", shortcut: "Ctrl+S", text: "Ctrl+S" },
                { tag: "windows Ctrl+shift+z", os: "windows", shortcut: "Ctrl+shift+z", text: "Ctrl+Shift+Z" },
                { tag: "windows blank", os: "windows", shortcut: " ", text: "Space" },
                { tag: "windows Shift+blank", os: "windows", shortcut: "Shift+ ", text: "Shift+Space" },
                { tag: "windows Right", os: "windows", shortcut: "Right", text: "Right Arrow" },
                { tag: "windows backspace", os: "windows", shortcut: "backspace", text: "Backspace" },
                { tag: "windows Alt+F4", os: "windows", shortcut: "Alt+F4", text: "Alt+F4" },
                { tag: "windows Cmd+S", os: "windows", shortcut: "Cmd+S", text: "INVALID+S" },
                { tag: "windows comma", os: "windows", shortcut: ",", text: "," },
                { tag: "windows period", os: "windows", shortcut: ".", text: "." },
                { tag: "windows word Space", os: "windows", shortcut: "Space", text: "SPACE" },
                { tag: "windows upper-case name", os: "Windows", shortcut: "Ctrl+S", text: "Ctrl+S" },
                { tag: "osx Cmd+S", os: "osx", shortcut: "Cmd+S", text: "\u2318S" },
                { tag: "osx cmd+shift+z", os: "osx", shortcut: "cmd+shift+z", text: "\u2318\u21e7Z" },
                { tag: "osx Shift+Cmd+G", os: "osx", shortcut: "Shift+Cmd+G", text: "\u21e7\u2318G" },
                { tag: "osx Shift+blank", os: "osx", shortcut: "Shift+ ", text: "\u21e7Space" },
                { tag: "osx Ctrl+A", os: "osx", shortcut: "Ctrl+A", text: "^A" },
                { tag: "osx Alt+backspace", os: "osx", shortcut: "Alt+backspace", text: "\u2325\u232b" },
                { tag: "osx Right", os: "osx", shortcut: "Right", text: "\u25b6" },
                { tag: "linux Cmd+S", os: "linux", shortcut: "Cmd+S", text: "Ctrl+S" },
                { tag: "linux cmd+shift+z", os: "linux", shortcut: "cmd+shift+z", text: "Ctrl+Shift+Z" },
                { tag: "linux Shift+Cmd+G", os: "linux", shortcut: "Shift+Cmd+G", text: "Shift+Ctrl+G" },
                { tag: "linux Right", os: "linux", shortcut: "Right", text: "Right Arrow" },
                { tag: "other platform unchanged", os: "freebsd", shortcut: "Cmd+s", text: "Cmd+s" },
                { tag: "empty", os: "windows", shortcut: "", text: "" },
                { tag: "no shortcut", os: "osx", shortcut: undefined, text: "" }
            ]
        }

        function test_shortcut_text(data) {
            compare(ShortcutText.nativeShortcutText(data.shortcut, data.os), data.text)
        }

        function test_menu_uses_this_platform() {
            const menu = createTemporaryObject(mainMenu, root)
            compare(menu.formatShortCutAsNativeString("Cmd+B"),
                    ShortcutText.nativeShortcutText("Cmd+B", Qt.platform.os))
            compare(menu.formatShortCutAsNativeString(""), "")
        }

        function test_menu_rows() {
            const menu = createTemporaryObject(mainMenu, root)
            menu.open()
            tryVerify(() => menu.opened, 2000)
            const redo = menu.itemAt(0)
            const stop = menu.itemAt(1)
            const sub = menu.itemAt(3)
            compare(redo.height, 40)
            compare(findChild(redo, "shortcutText").text,
                    ShortcutText.nativeShortcutText("Ctrl+Shift+Z", Qt.platform.os))
            compare(findChild(stop, "shortcutText").text, "")
            verify(!redo.arrow.visible)
            verify(sub.arrow.visible, "a submenu row shows the arrow")
            compare(sub.arrow.x, sub.width - 40)
            verify(!findChild(sub, "shortcutText").visible, "and no shortcut")
            compare(String(redo.background.color), "#2e2e2e")
            redo.highlighted = true
            compare(String(redo.background.color), "#363636")
            menu.close()
        }

        function test_menu_action_triggers() {
            const menu = createTemporaryObject(mainMenu, root)
            const triggered = createTemporaryObject(spy, root, { target: menu.actionAt(1), signalName: "triggered" })
            menu.open()
            waitForPopup(menu)
            mouseClick(menu.itemAt(1))
            compare(triggered.count, 1)
            tryVerify(() => !menu.visible, 2000)
        }

        function test_separator() {
            const menu = createTemporaryObject(mainMenu, root)
            const separator = menu.itemAt(2)
            compare(String(separator.contentItem.color), "#3c3c3c")
            compare(separator.contentItem.implicitHeight, 1)
            compare(String(separator.background.color), "#2e2e2e")
            compare(separator.background.implicitHeight, 8)
        }

        function test_context_menu_width() {
            const menu = createTemporaryObject(contextMenu, root)
            menu.open()
            tryVerify(() => menu.opened, 2000)
            let content = 0
            let padding = 0
            for (let i = 0; i < menu.count; ++i) {
                content = Math.max(content, menu.itemAt(i).contentItem.implicitWidth)
                padding = Math.max(padding, menu.itemAt(i).padding)
            }
            verify(content > 0)
            compare(menu.width, content + 2 * padding + 20)
            const longer = menu.itemAt(1).contentItem.implicitWidth
            compare(content, longer, "the widest item sets the width")
            compare(menu.itemAt(0).implicitWidth, menu.width)
            menu.close()
            compare(createTemporaryObject(emptyContextMenu, root).width, 20)
        }

        function test_context_menu_rows() {
            const menu = createTemporaryObject(contextMenu, root)
            menu.actionAt(1).enabled = false
            menu.open()
            tryVerify(() => menu.opened, 2000)
            const row = menu.itemAt(0)
            compare(String(row.contentItem.color), "#a4a4a4")
            compare(String(row.background.color), "#00000000")
            row.highlighted = true
            compare(String(row.background.color), "#3a3a3a")
            compare(menu.itemAt(1).background.opacity, 0.3)
            compare(String(menu.background.color), "#2e2e2e")
            menu.close()
        }

        function test_plain_menu_item() {
            const item = createTemporaryObject(menuItem, root)
            compare(item.menuText, "Item")
            compare(String(item.children[0].color), String(Qt.darker("#202020", 1.1)))
        }

        function test_tool_tip_look() {
            const tip = createTemporaryObject(toolTip, root, { text: "Help" })
            compare(tip.contentItem.text, "Help")
            compare(String(tip.contentItem.color), "#e8e8e8")
            compare(tip.contentItem.font.pixelSize, 14)
            compare(String(tip.background.color), "#2e2e2e")
            compare(String(tip.background.border.color), "#3c3c3c")
            compare(tip.background.border.width, 1)
        }
    }
}
