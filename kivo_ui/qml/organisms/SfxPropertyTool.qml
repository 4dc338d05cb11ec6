import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.velmoraworks.kivo_ui
import "sfx_values.js" as SfxValues

// Sets up a custom audio entry: a file from disk (or a source from the list),
// a Play or Stop command, volume, fades and loop. OK hands the entry to the
// host and closes.
EditTool {
    id: root

    property bool usesCustomAudioFile: true
    property alias fileUrl: fileInput.fileUrl
    property alias filename: fileInput.value
    property alias commandIndex: commandBox.currentIndex
    property alias volume: volumeSlider.value
    property alias fadeIn: fadeInField.text
    property alias fadeOut: fadeOutField.text
    property alias loop: loopBox.checked
    property alias pan: panSlider.value
    property alias reverb: reverbSlider.value
    property alias name: nameField.text
    property bool isNameDirty: false
    property bool isSourceFileDirty: false
    property var effectModel
    readonly property var effectId: effectBox.currentValue
    property alias effectIdIndex: effectBox.currentIndex
    property string effectText: effectBox.displayText
    property var outputPathsModel
    readonly property var outputPath: outputPathBox.currentValue
    property alias outputPathIndex: outputPathBox.currentIndex
    property int prefColumnWidth: 200

    signal updateCustomAudioEntry(url fileUrl, int commandIndex, real volume, real pan, int fadeIn, int fadeOut,
                                  bool loop)
    signal toolClosing()

    function setOutputPathIndexFromName(name) {
        outputPathIndex = outputPathBox.indexOfValue(name)
    }

    function accept() {
        updateCustomAudioEntry(fileUrl, commandIndex, SfxValues.gain(volume), pan,
                               SfxValues.milliseconds(fadeIn), SfxValues.milliseconds(fadeOut), loop)
        close()
    }

    title: "Custom Audio Parameters"
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    width: column.implicitWidth + 50
    height: column.implicitHeight + 50

    onWindowClosing: {
        isNameDirty = false
        toolClosing()
    }

    Binding {
        target: nameField
        property: "text"
        value: root.effectText
        when: !root.isNameDirty
        restoreMode: Binding.RestoreNone
    }

    ColumnLayout {
        id: column
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 25
        spacing: 15

        GridLayout {
            columns: 2
            columnSpacing: 15
            rowSpacing: 10

            Text {
                text: "Source File"
                font: root.theme.default_font
                color: root.theme.default_text_color
                Layout.topMargin: 5
                Layout.bottomMargin: 2
            }
            FileInputControl {
                id: fileInput
                objectName: "fileInput"
                spacing: 15
                nameFilters: ["WAV Files (*.wav)", "All files (*)"]
                visible: root.usesCustomAudioFile
                Layout.topMargin: 5
                Layout.preferredWidth: root.prefColumnWidth
            }
            CustomComboBox {
                id: effectBox
                objectName: "effectBox"
                model: root.effectModel
                textRole: "displayname"
                valueRole: "sfxid"
                visible: !root.usesCustomAudioFile
                Layout.topMargin: 5
                Layout.bottomMargin: 2
                Layout.preferredWidth: root.prefColumnWidth
            }

            Text {
                text: "Command"
                font: root.theme.default_font
                color: root.theme.default_text_color
                Layout.bottomMargin: 2
            }
            CustomComboBox {
                id: commandBox
                objectName: "commandBox"
                model: [{ displayName: "Play", commandIndex: 0 }, { displayName: "Stop", commandIndex: 1 }]
                textRole: "displayName"
                valueRole: "commandIndex"
                Layout.bottomMargin: 2
                Layout.preferredWidth: root.prefColumnWidth
            }

            Text {
                text: "Name"
                visible: false
            }
            RecessedTextInput {
                id: nameField
                objectName: "nameField"
                visible: false
                onTextEdited: root.isNameDirty = true
            }

            Text {
                text: "Output Path"
                visible: false
            }
            CustomComboBox {
                id: outputPathBox
                objectName: "outputPathBox"
                model: root.outputPathsModel
                textRole: "path_name"
                valueRole: "path_id"
                visible: false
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
                value: 0.7866278611
                sliderStep: 0.01
                zeroMark: 0.7866278611
                showZeroMark: true
                customDisplayFunction: (value) => SfxValues.decibels(value).toFixed(3)
                customInvertFunction: (text) => SfxValues.positionFromDecibels(parseFloat(text))
                Layout.preferredWidth: root.prefColumnWidth

                KivoToolTip {
                    text: "Value: " + SfxValues.decibels(volumeSlider.value).toFixed(1) + " dB"
                    visible: volumeSlider.hovered
                    delay: 500
                }
            }

            Text {
                text: "Pan"
                visible: false
            }
            KivoCustomSlider {
                id: panSlider
                objectName: "panSlider"
                from: 0
                to: 100
                value: 50
                zeroMark: 50
                visible: false
            }

            Text {
                text: "Reverb"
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
            Layout.topMargin: 5
            onOkayClicked: root.accept()
            onCancelClicked: root.close()
        }

        EventIdLabel {
            objectName: "eventIdLabel"
            value: root.eventId
            visible: !root.usesCustomAudioFile
        }
    }
}
