import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// "Audio Manager": the output device of the player. The controller fills the
// list and preselects the device in use; OK hands the choice back.
Window {
    id: window

    KivoTheme { id: theme }

    property alias outputDeviceModel: deviceBox.model
    property alias outputDeviceIndex: deviceBox.currentIndex
    property alias outputDeviceValue: deviceBox.currentValue
    property alias outputVolume: volumeSlider.value
    property real outputVolumeLinear: Math.pow(10, 25 * Math.log(outputVolume) / 20)

    signal okay()

    function volumeDecibels(value) {
        return 25 * Math.log(value)
    }

    visible: false
    title: "Audio Manager"
    modality: Qt.ApplicationModal
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: theme.default_bg_color
    width: 360
    height: content.implicitHeight + 32
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 16

        Text {
            text: "Audio Output"
            font: theme.heavy_label
            color: theme.light_text_color
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: grid.implicitHeight + 32
            color: Qt.lighter(theme.default_bg_color, 1.25)
            radius: 3

            GridLayout {
                id: grid
                anchors.fill: parent
                anchors.margins: 16
                columns: 2
                rowSpacing: 16
                columnSpacing: 10

                Text {
                    text: "Device"
                    font: theme.default_font
                    color: theme.default_text_color
                }
                CustomComboBox {
                    id: deviceBox
                    objectName: "outputDeviceInput"
                    Layout.fillWidth: true
                    implicitHeight: 25
                    onEnterPressed: window.okay()
                }

                Item { width: 1; height: 1 }
                Text {
                    Layout.fillWidth: true
                    text: "• Bluetooth devices are not supported\n• Adding or removing an audio device while the application is running may cause stability issues"
                    font: theme.small_font
                    color: theme.dim_text_color
                    wrapMode: Text.WordWrap
                }

                Text {
                    visible: false
                    text: "Volume"
                    font: theme.default_font
                    color: theme.default_text_color
                }
                KivoCustomSlider {
                    id: volumeSlider
                    objectName: "volumeSlider"
                    visible: false
                    Layout.fillWidth: true
                    from: 0.04076220398
                    to: 1.0
                    step: 0.01
                    zeroMark: 0.7866278611
                    customDisplayFunction: function (value) { return window.volumeDecibels(value).toFixed(3) }
                    customInvertFunction: function (text) { return Math.exp(parseFloat(text) / 25) }

                    KivoToolTip {
                        delay: 500
                        visible: volumeSlider.hovered || volumeSlider.activeFocus
                        text: "Value: " + window.volumeDecibels(volumeSlider.value).toFixed(1) + " dB"
                    }
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10

            FlatButton {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: window.close()
            }
            FlatButton {
                objectName: "okButton"
                text: "OK"
                isDefault: true
                onClicked: window.okay()
            }
        }
    }
}
