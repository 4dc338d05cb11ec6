import QtQml
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// The status banner over the timeline: song and flow control, bar and beat,
// the musical values with the output level, and the MIDI and OSC lamps.
Item {
    id: banner

    KivoTheme { id: theme }

    property color labelColor: "#959595"
    property color backgroundColor: "#191919"
    property color valueColor: "white"
    property color defaultNotificationColor: theme.off_indicator_color
    property color highlightedNotificationColor: theme.on_indicator_color
    property int labelFontSize: 12
    property int bigLabelFontSize: 32
    property string songTitle: ""
    property alias key: keyPair.valueText
    property alias transpose: transposePair.valueText
    property alias tempo: tempoPair.valueText
    property alias tempoScale: tempoScalePair.valueText
    property alias meter: meterPair.valueText
    property alias flowControlLabel: flowControlPair.labelText
    property alias flowControlValue: flowControlPair.valueText
    property color flowControlBackgroundColor: "#333"
    property alias volumeLevelPercent: levelMeter.value
    property alias albumArtImageControl: albumArtImage
    property string measure: "0000"
    property string beat: "00"

    signal barBeatClicked()

    implicitWidth: 608
    implicitHeight: 75

    function highlightMidiNotice() {
        midiLamp.color = highlightedNotificationColor
        midiLampTimer.restart()
    }

    function highlightOscNotice() {
        oscLamp.color = highlightedNotificationColor
        oscLampTimer.restart()
    }

    function highlightOscOutgoingNotice() {
        oscLamp.color = "#FFD700"
        oscLampTimer.restart()
    }

    // Pads with leading zeros to width characters; a decimal point takes
    // one more zero.
    function zeroFill(number, width) {
        const text = String(number)
        const missing = width - text.length
        if (missing > 0)
            return "0".repeat(missing + (text.indexOf(".") >= 0 ? 1 : 0)) + text
        return text
    }

    Timer {
        id: midiLampTimer
        interval: 500
        repeat: false
        onTriggered: midiLamp.color = banner.defaultNotificationColor
    }
    Timer {
        id: oscLampTimer
        interval: 500
        repeat: false
        onTriggered: oscLamp.color = banner.defaultNotificationColor
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Item { Layout.fillWidth: true }

        Image {
            id: albumArtImage
            objectName: "albumArtImage"
            visible: false
            Layout.preferredWidth: visible ? 75 : 0
            Layout.preferredHeight: visible ? 75 : 0
            Layout.rightMargin: visible ? 10 : 0
            // Decoded at the size it is shown: a show's artwork may be
            // thousands of pixels wide.
            sourceSize.width: 75
            sourceSize.height: 75
            smooth: true
            mipmap: true
            fillMode: Image.PreserveAspectFit
        }

        Rectangle {
            id: songPanel
            objectName: "songPanel"
            Layout.preferredWidth: 175
            Layout.fillHeight: true
            color: banner.backgroundColor

            BasicBevel {}

            ColumnLayout {
                anchors.fill: parent
                anchors.leftMargin: 24
                anchors.rightMargin: 10
                spacing: 5

                Item { Layout.fillHeight: true }

                Item {
                    id: songGroup
                    Layout.fillWidth: true
                    Layout.preferredHeight: 2 * songMetrics.height

                    FontMetrics {
                        id: songMetrics
                        font.pixelSize: banner.labelFontSize
                    }
                    Text {
                        id: songLabel
                        text: "Song:"
                        color: banner.labelColor
                        font.pixelSize: banner.labelFontSize
                    }
                    // Plain text beside the label: rich text is never
                    // elided, so a long title was cut at the group's edge
                    // without a sign.
                    Text {
                        id: songTitleText
                        objectName: "songTitle"
                        anchors.fill: parent
                        anchors.leftMargin: songLabel.width + 5
                        textFormat: Text.PlainText
                        text: banner.songTitle
                        color: "white"
                        font.pixelSize: banner.labelFontSize
                        clip: true
                        elide: Text.ElideRight
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        verticalAlignment: Text.AlignTop

                        HoverHandler { id: titleHover }
                        KivoToolTip {
                            visible: titleHover.hovered && songTitleText.truncated
                            text: banner.songTitle
                            delay: 1000
                            timeout: 5000
                        }
                    }
                }

                ShowBannerValue {
                    id: flowControlPair
                    objectName: "flowControlPair"
                    spaceAroundText: 2
                    backgroundColor: banner.flowControlBackgroundColor
                    barBackgroundOpacity: 0.7
                    labelColor: "white"
                    labelFontSize: banner.labelFontSize
                    labelText: ""
                    valueText: ""
                }

                Item { Layout.fillHeight: true }
            }
        }

        Rectangle {
            id: barBeatPanel
            objectName: "barBeatPanel"
            Layout.preferredWidth: 175
            Layout.fillHeight: true
            color: banner.backgroundColor

            BasicBevel {}

            TextMetrics {
                id: measureMetrics
                font: measureText.font
                text: "0000"
            }
            TextMetrics {
                id: beatMetrics
                font: beatText.font
                text: "00"
            }

            GridLayout {
                anchors.centerIn: parent
                columns: 3
                rowSpacing: 0

                Text {
                    id: measureText
                    objectName: "measureText"
                    // Its new text each beat is sorted in under a clip of its
                    // own, not in the window's whole scene.
                    clip: true
                    text: banner.zeroFill(banner.measure, 4)
                    color: banner.valueColor
                    font.pixelSize: banner.bigLabelFontSize
                    horizontalAlignment: Text.AlignHCenter
                    Layout.preferredWidth: measureMetrics.width
                    Layout.alignment: Qt.AlignHCenter

                    MouseArea {
                        anchors.fill: parent
                        onClicked: banner.barBeatClicked()
                    }
                }
                Text {
                    text: "|"
                    color: banner.labelColor
                    font.pixelSize: banner.bigLabelFontSize - 10
                    Layout.topMargin: -5
                }
                Text {
                    id: beatText
                    objectName: "beatText"
                    // Its new text each beat is sorted in under a clip of its
                    // own, not in the window's whole scene.
                    clip: true
                    text: banner.zeroFill(banner.beat, 2)
                    color: banner.valueColor
                    font.pixelSize: banner.bigLabelFontSize
                    horizontalAlignment: Text.AlignHCenter
                    Layout.preferredWidth: beatMetrics.width
                    Layout.alignment: Qt.AlignHCenter

                    MouseArea {
                        anchors.fill: parent
                        onClicked: banner.barBeatClicked()
                    }
                }
                Text {
                    text: "Measure"
                    color: banner.labelColor
                    font.pixelSize: banner.labelFontSize
                    font.family: "Helvetica Neue"
                    Layout.alignment: Qt.AlignHCenter
                }
                Text {
                    text: ""
                }
                Text {
                    text: "Beat"
                    color: banner.labelColor
                    font.pixelSize: banner.labelFontSize
                    font.family: "Helvetica Neue"
                    Layout.alignment: Qt.AlignHCenter
                }
            }
        }

        Rectangle {
            id: valuesPanel
            objectName: "valuesPanel"
            Layout.preferredWidth: 280
            Layout.fillHeight: true
            color: banner.backgroundColor

            BasicBevel {}

            GridLayout {
                anchors.fill: parent
                anchors.leftMargin: 24
                anchors.rightMargin: 24
                anchors.topMargin: 10
                anchors.bottomMargin: 10
                columns: 2
                rows: 3
                columnSpacing: 25
                rowSpacing: 5

                ShowBannerValue {
                    id: keyPair
                    objectName: "keyPair"
                    Layout.preferredWidth: 100
                    Layout.fillWidth: false
                    labelText: "Key:"
                    valueText: "TBD"
                    labelColor: banner.labelColor
                    labelFontSize: banner.labelFontSize
                }
                ShowBannerValue {
                    id: transposePair
                    objectName: "transposePair"
                    labelText: "Transpose:"
                    valueText: "TBD"
                    labelColor: banner.labelColor
                    labelFontSize: banner.labelFontSize
                }
                ShowBannerValue {
                    id: tempoPair
                    objectName: "tempoPair"
                    labelText: "Tempo:"
                    valueText: "TBD"
                    labelColor: banner.labelColor
                    labelFontSize: banner.labelFontSize
                }
                ShowBannerValue {
                    id: tempoScalePair
                    objectName: "tempoScalePair"
                    Layout.preferredWidth: 100
                    labelText: "Tempo Scale:"
                    valueText: "TBD"
                    labelColor: banner.labelColor
                    labelFontSize: banner.labelFontSize
                }
                ShowBannerValue {
                    id: meterPair
                    objectName: "meterPair"
                    labelText: "Meter:"
                    valueText: "TBD"
                    labelColor: banner.labelColor
                    labelFontSize: banner.labelFontSize
                }
                VolumeIndicatorSegmented {
                    id: levelMeter
                    objectName: "levelMeter"
                    segments: 10
                    // Silent until the player reports a level.
                    value: 0
                    Layout.fillWidth: true
                    Layout.preferredHeight: transposePair.height
                }
            }
        }

        Rectangle {
            id: lampPanel
            objectName: "lampPanel"
            Layout.preferredWidth: 33
            Layout.fillHeight: true
            color: banner.backgroundColor

            BasicBevel {}

            Column {
                anchors.fill: parent
                anchors.topMargin: 10

                Text {
                    id: midiLamp
                    objectName: "midiLamp"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "MIDI"
                    font.pixelSize: 8
                    color: banner.defaultNotificationColor
                }
                Text {
                    id: oscLamp
                    objectName: "oscLamp"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "OSC"
                    font.pixelSize: 8
                    color: banner.defaultNotificationColor
                }
            }
        }

        Item { Layout.fillWidth: true }
    }
}
