import QtQuick
import QtQuick.Layouts

// Base window of the edit-tool dialogs. Its controller writes the event
// identifier and whether an existing event is edited, then shows it. The
// size it has once created is kept, so late bindings cannot resize it.
Window {
    id: root

    property bool isEdit: false
    property string eventId: ""
    readonly property alias theme: windowTheme
    readonly property alias topSpacer: spacer
    property alias windowHeight: root.height

    signal inBarChanged()
    signal inBeatChanged()
    signal windowClosing()

    width: 360
    height: 300
    title: "Edit Tool"
    modality: Qt.ApplicationModal
    flags: Qt.Dialog
    color: windowTheme.default_bg_color

    onClosing: windowClosing()

    Component.onCompleted: {
        // Assigning drops the bindings; the limits hold it for the platform.
        const fixedWidth = width
        const fixedHeight = height
        width = fixedWidth
        height = fixedHeight
        minimumWidth = fixedWidth
        maximumWidth = fixedWidth
        minimumHeight = fixedHeight
        maximumHeight = fixedHeight
    }

    KivoTheme { id: windowTheme }

    Rectangle {
        anchors.fill: parent
        color: windowTheme.default_bg_color
    }

    RowLayout {
        id: spacer
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: root.height * 0.1

        Rectangle {
            color: "transparent"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
