import QtQuick
import QtQuick.Controls as QQC

// A row of tabs followed by a filler to the right edge. The bottom edge is
// bevelled and stays open under the current tab, so the current tab joins
// the page below it. With no tab at currentIndex one light line runs under
// the whole row.
Item {
    id: root

    KivoTheme { id: theme }

    default property alias contents: tabBar.contentData
    property alias currentIndex: tabBar.currentIndex

    implicitWidth: tabBar.implicitWidth
    implicitHeight: Math.floor(tabBar.implicitHeight)

    // The current tab, or null while no tab has currentIndex.
    readonly property Item currentTab: tabBar.currentItem

    Row {
        anchors.fill: parent
        spacing: 0

        QQC.TabBar {
            id: tabBar
            objectName: "tabBar"
            spacing: 0
            height: root.height
            font: theme.default_font
            // No tab has it until the holder says which one is current.
            currentIndex: 4
            background: Rectangle { color: theme.default_bg_unselected_color }
        }
        Rectangle {
            id: filler
            objectName: "tabBarFiller"
            width: Math.max(0, root.width - tabBar.width)
            height: tabBar.height
            color: theme.default_bg_unselected_color

            Rectangle {
                objectName: "fillerBevelDark"
                anchors.bottom: parent.bottom
                anchors.bottomMargin: theme.bevel_width
                width: parent.width
                height: theme.bevel_width
                color: theme.bevel_dark_color
            }
            Rectangle {
                objectName: "fillerBevelLight"
                anchors.bottom: parent.bottom
                width: parent.width
                height: theme.bevel_width
                color: theme.bevel_light_color
            }
        }
    }

    // The light lines left and right of the current tab, over everything.
    Rectangle {
        objectName: "lineLeftOfTab"
        z: 2
        x: 0
        y: root.height - height
        width: root.currentTab ? root.currentTab.x : 0
        height: 1
        color: theme.bevel_light_color
    }
    Rectangle {
        objectName: "lineRightOfTab"
        z: 2
        x: root.currentTab ? root.currentTab.x + root.currentTab.width : 0
        y: root.height - height
        width: Math.max(0, tabBar.contentWidth + 1 - x)
        height: 1
        color: theme.bevel_light_color
    }
}
