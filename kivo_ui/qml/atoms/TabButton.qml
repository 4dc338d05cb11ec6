import QtQuick
import QtQuick.Controls as QQC
import QtQuick.Controls.impl as QQCImpl

// Bold tab with an optional image left of its label. The base type is named
// through a qualifier: unqualified, "TabButton" would be this document.
QQC.TabButton {
    id: control

    KivoTheme { id: theme }

    property bool isSelected: QQC.TabBar.tabBar ? QQC.TabBar.tabBar.currentIndex === QQC.TabBar.index : false
    property int imageMargin: 5
    property url source

    text: qsTr("Tab")
    width: 1.2 * implicitWidth
    font.bold: true

    contentItem: Item {
        implicitHeight: label.implicitHeight
        implicitWidth: label.implicitWidth + image.implicitWidth + control.imageMargin

        Image {
            id: image
            anchors.top: parent.top
            anchors.left: parent.left
            source: control.source
            sourceSize.height: 0.8 * label.implicitHeight
            fillMode: Image.PreserveAspectFit
            verticalAlignment: Image.AlignVCenter
        }
        // Greyed while disabled: the same picture tinted once, over it.
        QQCImpl.ColorImage {
            anchors.fill: image
            source: image.source
            sourceSize: image.sourceSize
            fillMode: image.fillMode
            verticalAlignment: image.verticalAlignment
            color: "gray"
            visible: !control.enabled
        }
        Text {
            id: label
            anchors.left: image.right
            anchors.leftMargin: control.imageMargin
            text: control.text
            font: control.font
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: control.isSelected ? theme.tab_selected_text_color : theme.default_text_header_color
        }
    }

    background: Rectangle {
        color: control.hovered ? theme.default_bg_hover_color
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
        BasicBevel {}
    }
}
