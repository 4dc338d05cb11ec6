import QtQuick
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// The edit bar: the ten edit-tool buttons, then Edit, Delete, Undo, Redo,
// Save and Share. Its controller enables the right-hand six.
Item {
    id: root

    KivoTheme { id: theme }

    property alias editButtonControl: editBtn
    property alias deleteButtonControl: deleteBtn
    property alias undoButtonControl: undoBtn
    property alias redoButtonControl: redoBtn
    property alias saveControl: saveBtn
    property alias shareControl: shareBtn
    property bool enableOsc: true

    signal caesuraButton()
    signal clickButton()
    signal cutButton()
    signal markerButton()
    signal repeatButton()
    signal skipButton()
    signal tempoScaleButton()
    signal transposeButton()
    signal vampButton()
    signal oscButton()
    signal editButton()
    signal deleteButton()
    signal undoButton()
    signal redoButton()
    signal saveButton()
    signal shareButton()

    height: 56

    RowLayout {
        anchors.fill: parent
        spacing: 9

        Text {
            text: "Controls"
            font.bold: true
            font.pixelSize: 12
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            Layout.preferredWidth: 80
            Layout.alignment: Qt.AlignVCenter
            color: theme.light_text_color
        }

        GraphicButton {
            objectName: "caesuraButton"
            text: "Caesura"
            imageSource: "qrc:/images/edit_caesura.svg"
            toolTip.text: "Add a pause"
            onClicked: root.caesuraButton()
        }
        GraphicButton {
            objectName: "clickButton"
            text: "Click"
            imageSource: "qrc:/images/edit_click.svg"
            toolTip.text: "Change the click resolution of the metronome"
            onClicked: root.clickButton()
        }
        GraphicButton {
            objectName: "cutButton"
            text: "Cut"
            imageSource: "qrc:/images/cut.svg"
            toolTip.text: "Remove section of the song"
            onClicked: root.cutButton()
        }
        GraphicButton {
            objectName: "markerButton"
            text: "Marker"
            imageSource: "qrc:/images/edit_marker.svg"
            toolTip.text: "Add a reference note"
            onClicked: root.markerButton()
        }
        GraphicButton {
            objectName: "repeatButton"
            text: "Repeat"
            imageSource: "qrc:/images/edit_repeat.svg"
            toolTip.text: "Repeat section"
            onClicked: root.repeatButton()
        }
        GraphicButton {
            objectName: "skipButton"
            text: "Skip"
            imageSource: "qrc:/images/edit_skip.svg"
            toolTip.text: "Jump to the end of a section"
            onClicked: root.skipButton()
        }
        GraphicButton {
            objectName: "tempoScaleButton"
            text: "Tempo"
            imageSource: "qrc:/images/edit_tempo.svg"
            toolTip.text: "Scale the tempo by a percentage"
            onClicked: root.tempoScaleButton()
        }
        GraphicButton {
            objectName: "transposeButton"
            text: "Transpose"
            imageSource: "qrc:/images/edit_transpose.png"
            toolTip.text: "Change the key by half steps"
            onClicked: root.transposeButton()
        }
        GraphicButton {
            objectName: "vampButton"
            text: "Vamp"
            imageSource: "qrc:/images/edit_vamp.svg"
            toolTip.text: "Repeat a section indefinitely"
            onClicked: root.vampButton()
        }
        GraphicButton {
            id: oscBtn
            objectName: "oscButton"
            text: "OSC"
            imageSource: "qrc:/images/lan.svg"
            enabled: root.enableOsc
            toolTip.text: "Send an OSC command" + (enabled ? "" : ".<br><i>Unavailable in Pel|lora.</i>")
            onClicked: root.oscButton()
        }

        Item {
            Layout.fillWidth: true
        }

        GraphicButton {
            id: editBtn
            objectName: "editButton"
            text: "Edit"
            imageSource: "qrc:/images/edit_edit.svg"
            toolTip.text: "Edit the selected event"
            enabled: false
            onClicked: root.editButton()
        }
        GraphicButton {
            id: deleteBtn
            objectName: "deleteButton"
            text: "Delete"
            imageSource: "qrc:/images/edit_delete.svg"
            toolTip.text: "Delete the selected event"
            enabled: false
            onClicked: root.deleteButton()
        }
        Column {
            spacing: 4
            Layout.alignment: Qt.AlignVCenter

            GraphicButton {
                id: undoBtn
                objectName: "undoButton"
                text: "Undo"
                showImage: false
                width: 42
                toolTip.text: "Undo the last change"
                enabled: false
                onClicked: root.undoButton()
            }
            GraphicButton {
                id: redoBtn
                objectName: "redoButton"
                text: "Redo"
                showImage: false
                width: 42
                toolTip.text: "Redo the last change"
                enabled: false
                onClicked: root.redoButton()
            }
        }
        GraphicButton {
            id: saveBtn
            objectName: "saveButton"
            text: "Save"
            imageSource: "qrc:/images/save.svg"
            toolTip.text: "Save changes to local device only (not shared)"
            enabled: false
            onClicked: root.saveButton()
        }
        GraphicButton {
            id: shareBtn
            objectName: "shareButton"
            text: "Share"
            imageSource: "qrc:/images/share.svg"
            toolTip.text: "Save and send changes to cast"
            enabled: false
            onClicked: root.shareButton()
        }
    }
}
