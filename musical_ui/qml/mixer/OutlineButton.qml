import QtQuick
import com.velmoraworks.kivo_ui

// Looks like a toggle but leaves its checked state to what it is bound to.
Rectangle {
    id: root

    KivoTheme { id: theme }

    signal clicked()

    property string text: "M"
    property bool makeSquare: true
    property int textPadding: 2
    property bool checked: false
    property string toolTipText: ""
    property color uncheckedColor: "#333333"
    property color controlColor: "#26a5de"
    property color checkedFillColor: Qt.darker(controlColor, 4)
    property color uncheckedFillColor: theme.default_bg_color
    property color checkedFontColor: outlineColor
    property color uncheckedFontColor: "gray"
    readonly property alias hovered: mouseArea.containsMouse

    readonly property color outlineColor: enabled && checked ? controlColor : uncheckedColor
    readonly property color baseFillColor: !enabled ? "#333333" : (checked ? checkedFillColor : uncheckedFillColor)
    readonly property color baseTextColor: !enabled ? "dimgray" : (checked ? checkedFontColor : uncheckedFontColor)
    readonly property bool lit: hovered && enabled

    readonly property real squareSide: Math.max(label.implicitWidth, label.implicitHeight) + 2 * textPadding
    implicitWidth: makeSquare ? squareSide : label.implicitWidth + 2 * textPadding
    implicitHeight: makeSquare ? squareSide : label.implicitHeight + 2 * textPadding
    width: implicitWidth
    height: implicitHeight

    radius: 4
    antialiasing: true
    border.width: 1
    border.color: lit ? Qt.lighter(outlineColor, 1.5) : outlineColor
    color: lit ? Qt.lighter(baseFillColor, 1.25) : baseFillColor

    Text {
        id: label
        objectName: "label"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, Math.max(0, root.width - 2 * root.textPadding))
        text: root.text
        font: theme.small_font
        color: root.lit ? Qt.lighter(root.baseTextColor, 1.5) : root.baseTextColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
        onContainsMouseChanged: if (containsMouse) toolTipSlot.active = true
    }

    // The tip is made on the first hover: a mixer makes two of these per
    // track at every song change, and most never show their tip.
    Loader {
        id: toolTipSlot
        anchors.fill: parent
        active: false
        sourceComponent: Item {
            KivoToolTip {
                delay: 500
                text: root.toolTipText
                // bound once the delay is set, so that it holds for the
                // hover that made the tip too
                Component.onCompleted: visible = Qt.binding(() => root.hovered && root.toolTipText !== "")
            }
        }
    }
}
