import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "sfx_values.js" as SfxValues

// Enters a new sound-effect instance or changes one. OK hands every value to
// the host in one request and only hides the dialog, so the host may show it
// again as it was.
EditTool {
    id: root

    property var outputPathsModel
    readonly property var outputPath: outputPathBox.currentValue
    property alias outputPathIndex: outputPathBox.currentIndex
    property var effectModel
    readonly property var effectId: effectBox.currentValue
    property alias effectIdIndex: effectBox.currentIndex
    property string effectText: effectBox.displayText
    property alias name: nameField.text
    property alias volume: volumeSlider.value
    property alias pan: panSlider.value
    property alias reverb: reverbSlider.value
    property alias fadeIn: fadeInField.text
    property alias fadeOut: fadeOutField.text
    property alias loop: loopBox.checked
    property bool isNameDirty: false
    property int prefColumnWidth: 200

    signal createRequest(string name, string outputPath, int outputPathIndex, string effectId, int effectIdIndex,
                         real volume, real pan, int reverb, int fadeIn, int fadeOut, int repeats)
    signal changeRequest(string name, string outputPath, int outputPathIndex, string effectId, int effectIdIndex,
                         real volume, real pan, int reverb, int fadeIn, int fadeOut, int repeats)
    signal toolClosing()

    function setOutputPathIndexFromName(name) {
        outputPathIndex = outputPathBox.indexOfValue(name)
    }

    function accept() {
        const request = isEdit ? changeRequest : createRequest
        request(nameField.text, SfxValues.valueText(outputPath), outputPathIndex,
                SfxValues.valueText(effectId), effectIdIndex, SfxValues.gain(volume), pan,
                Math.trunc(reverb), SfxValues.milliseconds(fadeIn), SfxValues.milliseconds(fadeOut),
                loop ? -1 : 0)
        hide()
        toolClosing()
    }

    function cancel() {
        hide()
        toolClosing()
    }

    title: (isEdit ? qsTr("Edit ") : qsTr("Create ")) + qsTr("Instance")
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    width: column.implicitWidth + 50
    height: column.implicitHeight + 50

    onWindowClosing: {
        isNameDirty = false
        toolClosing()
    }

    // The name follows the chosen source until the user types one.
    Binding {
        target: nameField
        property: "text"
        value: root.effectText
        when: !root.isNameDirty
        restoreMode: Binding.RestoreNone
    }

    ColumnLayout {
        id: column
        objectName: "content"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 25
        spacing: 15
        focus: true

        // Text fields let Return pass, so it is OK from anywhere here.
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape) {
                event.accepted = true
                root.cancel()
            } else if (event.key === Qt.Key_Return) {
                event.accepted = true
                root.accept()
            }
        }

        GridLayout {
            columns: 2
            columnSpacing: 15
            rowSpacing: 10

            Text {
                text: "Name"
                font: root.theme.default_font
                color: root.theme.default_text_color
            }
            RecessedTextInput {
                id: nameField
                objectName: "nameField"
                horizontalAlignment: TextInput.AlignLeft
                Layout.preferredWidth: root.prefColumnWidth
                onTextEdited: root.isNameDirty = true
            }

            Text {
                text: "Output Path"
                font: root.theme.default_font
                color: root.theme.default_text_color
                visible: false
            }
            CustomComboBox {
                id: outputPathBox
                objectName: "outputPathBox"
                model: root.outputPathsModel
                textRole: "path_name"
                valueRole: "path_id"
                visible: false
                Layout.preferredWidth: root.prefColumnWidth
            }

            Text {
                text: "Source File"
                font: root.theme.default_font
                color: root.theme.default_text_color
            }
            CustomComboBox {
                id: effectBox
                objectName: "effectBox"
                model: root.effectModel
                textRole: "displayname"
                valueRole: "sfxid"
                Layout.preferredWidth: root.prefColumnWidth
                onEnterPressed: root.accept()
            }

            Text {
                text: "Volume"
                font: root.theme.default_font
                color: root.theme.default_text_color
            }
            KivoCustomSlider {
                id: volumeSlider
                objectName: "volumeSlider"
                from: 0.04076220398
                to: 1.0
                value: 0.5
                sliderStep: 0.01
                zeroMark: 0.7866278611
                showZeroMark: true
                customDisplayFunction: (value) => SfxValues.decibels(value).toFixed(3)
                customInvertFunction: (text) => SfxValues.positionFromDecibels(parseFloat(text))
                Layout.preferredWidth: root.prefColumnWidth

                KivoToolTip {
                    text: "Value: " + SfxValues.decibels(volumeSlider.value).toFixed(1) + " dB"
                    visible: volumeSlider.hovered || volumeSlider.activeFocus
                    delay: 500
                }
            }

            Text {
                text: "Pan"
                font: root.theme.default_font
                color: root.theme.default_text_color
            }
            KivoCustomSlider {
                id: panSlider
                objectName: "panSlider"
                from: 0
                to: 100
                value: 50
                zeroMark: 50
                Layout.preferredWidth: root.prefColumnWidth

                KivoToolTip {
                    text: "Value: " + panSlider.value.toFixed(2)
                    visible: panSlider.hovered || panSlider.activeFocus
                    delay: 500
                }
            }

            Text {
                text: "Reverb"
                font: root.theme.default_font
                color: root.theme.default_text_color
                visible: false
            }
            KivoCustomSlider {
                id: reverbSlider
                objectName: "reverbSlider"
                from: 0
                to: 100
                value: 50
                showZeroMark: false
                visible: false
                Layout.preferredWidth: root.prefColumnWidth
            }

            Text {
                text: "Fade In (sec)"
                font: root.theme.default_font
                color: root.theme.default_text_color
            }
            RecessedTextInput {
                id: fadeInField
                objectName: "fadeInField"
                horizontalAlignment: TextInput.AlignLeft
                Layout.preferredWidth: root.prefColumnWidth / 2
            }

            Text {
                text: "Fade Out (sec)"
                font: root.theme.default_font
                color: root.theme.default_text_color
            }
            RecessedTextInput {
                id: fadeOutField
                objectName: "fadeOutField"
                horizontalAlignment: TextInput.AlignLeft
                Layout.preferredWidth: root.prefColumnWidth / 2
            }

            CustomCheckbox {
                id: loopBox
                objectName: "loopBox"
                checkboxTextStr: "Loop"
            }
        }

        StandardEditButtons {
            objectName: "editButtons"
            Layout.alignment: Qt.AlignHCenter
            onOkayClicked: root.accept()
            onCancelClicked: root.cancel()
        }

        EventIdLabel {
            objectName: "eventIdLabel"
            value: root.eventId
        }
    }
}
