import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "shortcut_text.js" as ShortcutText

// Dark menu with 40-pixel rows, submenu arrows and shortcut texts in the
// platform's own notation.
Menu {
    id: menu

    KivoTheme { id: theme }

    property string backgroundColor: theme.lighter_bg_color_popup

    // As wide as the widest row, its text and shortcut or arrow included, so
    // that no entry is cut; a holder may still set a wider content width.
    contentWidth: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i)
            if (item)
                widest = Math.max(widest, item.implicitWidth)
        }
        return widest
    }

    function formatShortCutAsNativeString(shortcut) {
        return ShortcutText.nativeShortcutText(shortcut, Qt.platform.os)
    }

    delegate: MenuItem {
        id: row

        implicitHeight: 40
        // the arrow sits over the right padding of a submenu row
        rightPadding: row.subMenu !== null ? arrowCanvas.width : padding

        arrow: Canvas {
            id: arrowCanvas
            x: row.width - width
            width: 40
            height: 40
            visible: row.subMenu !== null
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.fillStyle = row.highlighted ? "#ffffff" : "#AAAAAA"
                ctx.beginPath()
                ctx.moveTo(15, 15)
                ctx.lineTo(width - 15, height / 2)
                ctx.lineTo(15, height - 15)
                ctx.closePath()
                ctx.fill()
            }
            Connections {
                target: row
                function onHighlightedChanged() { arrowCanvas.requestPaint() }
            }
        }

        contentItem: RowLayout {
            spacing: 20

            Text {
                objectName: "entryText"
                Layout.fillWidth: true
                text: row.text
                font.pixelSize: theme.default_font.pixelSize
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                color: row.enabled ? theme.light_text_color : Qt.darker(theme.light_text_color, 2.5)
            }
            Text {
                objectName: "shortcutText"
                visible: row.subMenu === null
                text: row.subMenu === null && row.action && row.action.shortcut
                      ? menu.formatShortCutAsNativeString(row.action.shortcut) : ""
                font.pixelSize: theme.default_font.pixelSize
                verticalAlignment: Text.AlignVCenter
                color: Qt.darker(theme.light_text_color, 2.5)
            }
        }

        background: Rectangle {
            implicitHeight: 40
            color: row.highlighted ? theme.default_selected_color : menu.backgroundColor
        }
    }
}
