import QtQuick

// "Event ID:" and the event's identifier, which a click copies to the
// clipboard, confirmed by "Copied!" for a second. Uses the theme of the
// window it is placed in.
Item {
    id: root

    property string value: ""
    property string text: "Event ID:"

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    function copyIdentifier() {
        identifier.selectAll()
        identifier.copy()
        copied.visible = true
        // A second click while shown keeps the first one's second.
        if (!copiedTimer.running)
            copiedTimer.start()
    }

    Row {
        id: row
        spacing: 5

        Text {
            id: caption
            objectName: "eventIdCaption"
            text: root.text
            font: theme.small_font
            color: theme.dim_text_color
        }

        TextEdit {
            id: identifier
            objectName: "eventIdValue"
            text: root.value === "" ? "(none)" : root.value
            readOnly: true
            wrapMode: TextEdit.WordWrap
            selectionColor: "transparent"
            selectedTextColor: color
            font: theme.small_font
            color: theme.dim_text_color

            MouseArea {
                id: copyArea
                objectName: "eventIdCopyArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                hoverEnabled: true
                onClicked: root.copyIdentifier()
                // The second of two quick clicks copies too.
                onDoubleClicked: root.copyIdentifier()
            }

            KivoToolTip {
                text: "Click to Copy to Clipboard"
                visible: copyArea.containsMouse
                delay: 1000
                timeout: 5000
            }
        }

        Text {
            id: copied
            objectName: "eventIdCopied"
            text: "Copied!"
            visible: false
            font: theme.small_font
            color: theme.dim_text_color
        }
    }

    Timer {
        id: copiedTimer
        interval: 1000
        repeat: false
        onTriggered: copied.visible = false
    }
}
