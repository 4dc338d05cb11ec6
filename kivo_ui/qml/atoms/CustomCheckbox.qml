import QtQuick
import QtQuick.Controls

// Check box with a drawn tick and a coloured rich-text label.
CheckBox {
    id: control

    KivoTheme { id: theme }

    property string checkboxTextStr: ""
    property string checkboxTextColor: theme.default_text_color

    text: "<font color='" + checkboxTextColor + "'>" + checkboxTextStr + "</font>"
    font: theme.default_font

    indicator: Item {
        implicitWidth: 22
        implicitHeight: 22
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2

        Rectangle {
            width: 22
            height: 22
            radius: 3
            color: control.checked ? "steelblue" : "white"
            border.width: 2
            border.color: control.activeFocus ? "steelblue" : "transparent"
        }
        Canvas {
            width: 22
            height: 22
            visible: control.checked
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = "white"
                ctx.lineWidth = 2
                ctx.beginPath()
                ctx.moveTo(0.2 * width, 0.5 * height)
                ctx.lineTo(0.4 * width, 0.7 * height)
                ctx.lineTo(0.8 * width, 0.3 * height)
                ctx.stroke()
            }
        }
    }

    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        textFormat: Text.RichText
        verticalAlignment: Text.AlignVCenter
    }

    FocusHighlight {
        anchors.fill: parent
        z: -10000
        visible: control.activeFocus
    }
}
