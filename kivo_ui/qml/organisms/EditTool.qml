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

    // What the window manager's title bar needs besides the title: its
    // buttons, the icon and the padding.
    readonly property int titleBarRoom: 120
    // As wide as the title bar needs for the whole title, measured in a
    // font at least as large as a title bar's.
    readonly property int titleWidth: Math.ceil(titleMetrics.advanceWidth) + titleBarRoom

    onClosing: windowClosing()

    // The title changes when the controller says whether an event is edited:
    // the window only widens for it.
    onTitleWidthChanged: {
        if (width < titleWidth)
            fixWidth(titleWidth)
    }

    function fixWidth(fixedWidth) {
        if (fixedWidth > maximumWidth) {
            maximumWidth = fixedWidth
            width = fixedWidth
            minimumWidth = fixedWidth
        } else {
            minimumWidth = fixedWidth
            width = fixedWidth
            maximumWidth = fixedWidth
        }
    }

    Component.onCompleted: {
        // Assigning drops the bindings; the limits hold it for the platform.
        const fixedWidth = Math.max(width, titleWidth)
        const fixedHeight = height
        width = fixedWidth
        height = fixedHeight
        minimumWidth = fixedWidth
        maximumWidth = fixedWidth
        minimumHeight = fixedHeight
        maximumHeight = fixedHeight
    }

    KivoTheme { id: windowTheme }

    TextMetrics {
        id: titleMetrics
        font: windowTheme.heavy_label
        text: root.title
    }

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
