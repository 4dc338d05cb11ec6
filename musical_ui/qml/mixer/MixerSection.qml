import QtQuick
import com.velmoraworks.kivo_ui

// A titled panel of the mixer. The pre-title content sits at the left of the
// title bar, the main content below it.
Rectangle {
    id: section

    KivoTheme { id: theme }

    property string toolTipText: ""
    property string title: "Instrumentals"
    property Item mainContent: null
    property Item preTitleContent: null

    // Sections that declare a mainMargin indent their title by it.
    readonly property real titleIndent: section.mainMargin !== undefined ? section.mainMargin : 0
    readonly property real contentHeight: mainContent
        ? mainContent.height + mainContent.anchors.topMargin + mainContent.anchors.bottomMargin : 0

    radius: 3
    clip: true
    color: theme.default_bg_color_popup
    implicitHeight: (titleBar.visible ? titleBar.height : 0) + contentArea.height

    Rectangle {
        id: titleBar
        objectName: "titleBar"
        visible: section.title !== ""
        width: parent.width
        height: titleText.implicitHeight * 1.75
        radius: section.radius
        color: Qt.lighter(theme.default_bg_color_popup, 1.15)

        // squares the lower corners off
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }

        Item {
            id: preTitleSlot
            x: 5
            width: childrenRect.width
            height: parent.height
        }

        Item {
            anchors.left: preTitleSlot.right
            anchors.leftMargin: section.titleIndent
            anchors.right: parent.right
            height: parent.height

            Text {
                id: titleText
                objectName: "titleText"
                anchors.verticalCenter: parent.verticalCenter
                text: section.title
                color: "white"
                font: theme.default_font

                MouseArea {
                    id: titleHover
                    anchors.fill: parent
                    hoverEnabled: true
                }

                KivoToolTip {
                    visible: titleHover.containsMouse && section.toolTipText !== ""
                    delay: 500
                    text: section.toolTipText
                }
            }
        }
    }

    Item {
        id: contentArea
        objectName: "contentArea"
        y: titleBar.visible ? titleBar.height : 0
        width: parent.width
        height: section.contentHeight
    }

    Component.onCompleted: {
        if (preTitleContent) {
            preTitleContent.parent = preTitleSlot
            preTitleContent.anchors.verticalCenter = preTitleSlot.verticalCenter
        }
        if (mainContent) {
            mainContent.parent = contentArea
            mainContent.anchors.top = contentArea.top
            mainContent.anchors.left = contentArea.left
            mainContent.anchors.right = contentArea.right
        }
    }
}
