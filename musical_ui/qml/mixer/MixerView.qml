import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// The mixer page: click volume, tempo scale, transposition, reset, and one
// panel per section of tracks.
Item {
    id: root

    KivoTheme { id: theme }

    property alias mixerModel: sectionRepeater.model
    property bool showTempoScale: false
    property bool showTranspose: false
    property bool showClickVolume: true
    property double prevTempoScale: 0
    property int prevTranspose: 0
    property alias clickVolumeControlValueScaledDb: clickVolumeSlider.value
    property double minClickVolumeDB: -15.0

    signal clickVolumeSet(double valueDB)
    signal tempoScaleSet(double value)
    signal transposeSet(double value)
    signal resetMixerClicked()

    function signedText(value) {
        return (value >= 0 ? "+" : "") + value
    }

    Flickable {
        id: flickable
        objectName: "mixerFlickable"
        anchors.fill: parent
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: column.implicitHeight + 14

        ScrollBar.vertical: CustomScrollBar {
            id: scrollBar
            objectName: "mixerScrollBar"
            active: true
        }

        ColumnLayout {
            id: column
            x: 7
            y: 7
            width: flickable.width - 7 - (scrollBar.width + 7)
            spacing: 10

            MixerSection {
                id: generalSection
                objectName: "generalSection"
                Layout.fillWidth: true
                title: root.showTempoScale || root.showTranspose ? "General Settings" : ""

                mainContent: GridLayout {
                    anchors.margins: 7
                    columns: 3
                    columnSpacing: 10

                    Text {
                        id: clickVolumeLabel
                        objectName: "clickVolumeLabel"
                        visible: root.showClickVolume
                        text: "Click Volume"
                        color: theme.default_text_color
                        font: theme.default_font

                        MouseArea {
                            id: clickLabelHover
                            anchors.fill: parent
                            hoverEnabled: true
                        }
                        KivoToolTip {
                            visible: clickLabelHover.containsMouse
                            delay: 500
                            text: "Click volume cannot be muted"
                        }
                    }
                    KivoCustomVolumeSlider {
                        id: clickVolumeSlider
                        objectName: "clickVolumeSlider"
                        visible: root.showClickVolume
                        // gives way first when the pane is narrow, so that
                        // the value and "Reset Mixer" stay in view
                        Layout.fillWidth: true
                        Layout.minimumWidth: 80
                        Layout.preferredWidth: 160
                        Layout.maximumWidth: 160
                        from: Math.exp(root.minClickVolumeDB / 25)
                        to: 1.0
                        value: 1.0
                        onMoved: root.clickVolumeSet(25 * Math.log(value))
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            objectName: "clickVolumeText"
                            visible: root.showClickVolume
                            Layout.preferredWidth: Math.max(48, implicitWidth)
                            text: (25 * Math.log(clickVolumeSlider.value)).toFixed(1) + " dB"
                            color: theme.default_text_color
                            font: theme.default_font
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                        FlatButton {
                            objectName: "resetMixerButton"
                            Layout.alignment: Qt.AlignRight
                            text: "Reset Mixer"
                            onClicked: root.resetMixerClicked()
                        }
                    }

                    Text {
                        visible: root.showTempoScale
                        text: "Tempo Scale"
                        color: theme.default_text_color
                        font: theme.default_font
                    }
                    KivoCustomSlider {
                        id: tempoScaleSlider
                        objectName: "tempoScaleSlider"
                        visible: root.showTempoScale
                        Layout.preferredWidth: 160
                        from: -50
                        to: 50
                        stepSize: 1
                        zeroMark: 0
                        value: 0
                        onMoved: {
                            if (value !== root.prevTempoScale) {
                                root.tempoScaleSet(value)
                                root.prevTempoScale = value
                            }
                        }
                    }
                    Text {
                        visible: root.showTempoScale
                        text: root.signedText(tempoScaleSlider.value) + "%"
                        color: theme.default_text_color
                        font: theme.default_font
                    }

                    Text {
                        visible: root.showTranspose
                        text: "Transpose"
                        color: theme.default_text_color
                        font: theme.default_font
                    }
                    KivoCustomSlider {
                        id: transposeSlider
                        objectName: "transposeSlider"
                        visible: root.showTranspose
                        Layout.preferredWidth: 160
                        width: 160
                        from: -6
                        to: 6
                        stepSize: 1
                        zeroMark: 0
                        value: 0
                        onMoved: {
                            if (value !== root.prevTranspose) {
                                root.transposeSet(value)
                                root.prevTranspose = value
                            }
                        }
                    }
                    Text {
                        visible: root.showTranspose
                        text: root.signedText(transposeSlider.value)
                        color: theme.default_text_color
                        font: theme.default_font
                    }
                }
            }

            Repeater {
                id: sectionRepeater

                delegate: MixerSectionInstruments {
                    Layout.fillWidth: true
                    title: model.name
                    tracksModel: model.tracksModel
                    toolTipText: model.tooltip
                    isMuted: model.isMuted
                    isSolo: model.isSolo
                    onMuteClicked: model.isMuted = !model.isMuted
                    onSoloClicked: model.isSolo = !model.isSolo
                }
            }
        }
    }
}
