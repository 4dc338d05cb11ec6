import QtQuick
import QtQuick.Controls as QQC
import QtQuick.Layouts
import QtQuick.Controls.impl as QQCImpl

// Tab of the module's tab bar: a one-colour icon and a label centred side by
// side, an optional hover look and a tool tip.
QQC.TabButton {
    id: control

    KivoTheme { id: theme }

    property bool isSelected: QQC.TabBar.tabBar ? QQC.TabBar.tabBar.currentIndex === QQC.TabBar.index : false
    property url source
    property real iconScale: 1.0
    property bool showHoverEffect: false
    property color selectedColor: "transparent"
    property color hoverColor: "dimgray"
    property alias toolTip: toolTip

    text: qsTr("Tab")
    width: Math.floor(1.3 * contentItem.implicitWidth)
    font.bold: isSelected

    TextMetrics {
        id: plainMetrics
        font: theme.default_font
        text: control.text
    }

    contentItem: Item {
        implicitHeight: Math.floor(1.5 * label.implicitHeight)
        implicitWidth: Math.floor(icon.width + 1.2 * plainMetrics.advanceWidth)

        RowLayout {
            anchors.fill: parent

            Item { Layout.fillWidth: true }
            // Tinted once when it loads or its colour changes, not by a
            // shader over an offscreen copy in every frame.
            QQCImpl.ColorImage {
                id: icon
                objectName: "tabIcon"
                source: control.source
                sourceSize.height: 0.8 * label.implicitHeight * control.iconScale
                fillMode: Image.PreserveAspectFit
                Layout.alignment: Qt.AlignVCenter
                color: !control.enabled ? "dimgray" : (control.isSelected ? "white" : "gray")
            }
            Text {
                id: label
                objectName: "tabLabel"
                text: control.text
                font: control.font
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: control.isSelected ? theme.tab_selected_text_color : theme.default_text_header_color
            }
            Item { Layout.fillWidth: true }
        }
    }

    background: Rectangle {
        color: control.hovered && control.showHoverEffect ? theme.default_bg_hover_color
             : control.isSelected ? theme.default_bg_color : theme.default_bg_unselected_color

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: theme.bevel_light_color
            visible: !control.isSelected
        }
        Rectangle {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 1
            width: parent.width
            height: 1
            color: theme.bevel_dark_color
            visible: !control.isSelected
        }
        BasicBevel {
            hide_bottom: true
        }
        Rectangle {
            objectName: "topStrip"
            width: parent.width
            height: 3
            visible: control.isSelected || control.hovered
            color: control.showHoverEffect && control.hovered && control.isSelected ? "white"
                 : control.isSelected ? control.selectedColor
                 : control.showHoverEffect && control.hovered ? control.hoverColor
                 : "transparent"
        }
    }

    KivoToolTip {
        id: toolTip
        visible: control.hovered && text !== ""
        delay: 500
    }
}
