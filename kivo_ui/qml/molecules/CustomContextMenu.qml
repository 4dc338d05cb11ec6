import QtQuick
import QtQuick.Controls

// Compact dark menu as wide as its widest item. Uses the holder's theme.
Menu {
    id: menu

    width: {
        let content = 0
        let padding = 0
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i)
            if (!item)
                continue
            if (item.contentItem)
                content = Math.max(content, item.contentItem.implicitWidth)
            padding = Math.max(padding, item.padding)
        }
        return content + 2 * padding + 20
    }

    delegate: MenuItem {
        id: row

        implicitWidth: menu.width
        implicitHeight: 40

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

        contentItem: Text {
            leftPadding: row.checkable && row.indicator ? row.indicator.width : 0
            rightPadding: row.subMenu !== null && row.arrow ? row.arrow.width : 0
            text: row.text
            font: row.font
            color: theme.default_text_color
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        background: Rectangle {
            color: row.highlighted ? Qt.lighter(theme.lighter_bg_color_popup, 1.25) : "transparent"
            opacity: row.enabled ? 1 : 0.3
        }
    }

    background: Rectangle {
        color: theme.lighter_bg_color_popup
    }
}
