import QtQuick
import QtQuick.Controls

// Flat rounded push button in the default (blue), cancel (red) or plain
// (grey) scheme, with an optional image left of the label.
Button {
    id: control

    KivoTheme { id: theme }

    property bool isDefault: false
    property bool isCancel: false
    property bool highVisMode: false
    property color normalColor: isDefault ? "#26a5de" : (isCancel ? "#de2926" : "#525252")
    property color hoverColor: Qt.lighter(normalColor, 1.25)
    property color activeColor: Qt.lighter(normalColor, 0.64)
    property color backgroundColorToUse: enabled ? normalColor : Qt.lighter("#525252", 0.8)
    property alias imageSource: image.source
    property bool hasImageSource: image.source.toString() !== ""
    property alias toolTip: toolTip

    font: theme.default_font
    focusPolicy: Qt.StrongFocus
    implicitHeight: highVisMode ? 35 : 25
    implicitWidth: contentItem.implicitWidth + (highVisMode ? 35 : 25)

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6

            Image {
                id: image
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                fillMode: Image.PreserveAspectFit
                visible: control.hasImageSource
            }
            Text {
                objectName: "buttonLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font: control.font
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: !control.enabled ? Qt.lighter("silver", 1.5) : (control.down ? "silver" : "white")
                opacity: control.enabled ? 1.0 : 0.3
            }
        }
    }

    background: Rectangle {
        radius: 3
        color: control.enabled && (control.hovered || control.focus)
               ? (control.pressed ? control.activeColor : control.hoverColor)
               : control.backgroundColorToUse

        FocusHighlight {
            anchors.fill: parent
            visible: control.activeFocus
        }
    }

    KivoToolTip {
        id: toolTip
        visible: control.hovered && text !== ""
        delay: 500
    }
}
