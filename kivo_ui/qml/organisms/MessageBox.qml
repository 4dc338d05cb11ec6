import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Controls.impl as QQCImpl
import com.velmoraworks.kivo_ui

// A warning in a view of its own, in the look of the message dialog: the
// warning icon, the wrapped text and an OK button that closes the view. A
// text taller than its view allows scrolls.
Item {
    id: box

    property alias text: label.text
    // Set by the view from its screen, so that the box never outgrows it.
    property real maximumHeight: 600

    readonly property int margin: 16
    readonly property int spacing: 16
    readonly property real fixedHeight: 2 * margin + iconArea.height + okButton.implicitHeight + 2 * spacing

    width: 500
    height: fixedHeight + textArea.height

    focus: true
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            box.accept()
            event.accepted = true
        }
    }

    function accept() {
        if (box.Window.window)
            box.Window.window.close()
    }

    KivoTheme {
        id: theme
    }

    Rectangle {
        anchors.fill: parent
        color: theme.default_bg_color_popup
    }

    Item {
        id: iconArea
        x: (box.width - width) / 2
        y: box.margin
        width: 72
        height: 72

        Image {
            id: icon
            objectName: "iconImage"
            anchors.fill: parent
            source: "qrc:/images/warning_icon.svg"
            sourceSize.width: 72
            sourceSize.height: 72
            fillMode: Image.PreserveAspectFit
            smooth: true
        }

        QQCImpl.ColorImage {
            anchors.fill: icon
            source: icon.source
            sourceSize: icon.sourceSize
            fillMode: icon.fillMode
            smooth: true
            color: "#FFC400"
        }
    }

    Flickable {
        id: textArea
        objectName: "messageBoxTextArea"
        x: box.margin
        y: iconArea.y + iconArea.height + box.spacing
        width: box.width - 2 * box.margin
        height: Math.max(0, Math.min(label.implicitHeight, box.maximumHeight - box.fixedHeight))
        contentWidth: width
        // Measured at the full width, so that making room for the scroll
        // bar cannot feed back into whether it is needed.
        readonly property bool overflows: fullWidthText.implicitHeight > box.maximumHeight - box.fixedHeight
        contentHeight: label.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: overflows

        ScrollBar.vertical: CustomScrollBar {
            id: scrollBar
            objectName: "messageBoxScrollBar"
            visible: textArea.overflows
        }

        Text {
            id: label
            objectName: "messageBoxText"
            width: textArea.width - (textArea.overflows ? scrollBar.width + 4 : 0)
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            font: theme.default_font
            color: theme.default_text_color
        }
    }

    Text {
        id: fullWidthText
        visible: false
        width: textArea.width
        text: label.text
        wrapMode: label.wrapMode
        textFormat: label.textFormat
        font: label.font
    }

    FlatButton {
        id: okButton
        objectName: "okButton"
        x: (box.width - width) / 2
        y: textArea.y + textArea.height + box.spacing
        text: "OK"
        isDefault: true
        onClicked: box.accept()
    }
}
