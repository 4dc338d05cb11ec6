import QtQuick
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// A mixer section of tracks, with group mute and solo in its title bar.
MixerSection {
    id: section

    KivoTheme { id: theme }

    property alias tracksModel: trackRepeater.model
    property int buttonSize: 14
    property int mainMargin: 7
    property alias isMuted: muteButton.checked
    property alias isSolo: soloButton.checked

    signal muteClicked()
    signal soloClicked()

    preTitleContent: Row {
        width: 45
        spacing: 3
        enabled: true

        OutlineButton {
            id: muteButton
            objectName: "sectionMuteButton"
            text: "M"
            controlColor: "#26a5de"
            checkedFillColor: "#26a5de"
            checkedFontColor: theme.default_bg_color
            toolTipText: "Mute entire group"
            onClicked: section.muteClicked()
        }
        OutlineButton {
            id: soloButton
            objectName: "sectionSoloButton"
            text: "S"
            controlColor: "#D3AF37"
            checkedFillColor: "#D3AF37"
            checkedFontColor: theme.default_bg_color
            toolTipText: "Solo entire group"
            onClicked: section.soloClicked()
        }
        Item {
            width: 5
            height: 1
        }
    }

    mainContent: ColumnLayout {
        anchors.bottomMargin: 7
        spacing: 0

        RowLayout {
            Layout.topMargin: 5
            Layout.bottomMargin: 5
            Layout.leftMargin: section.mainMargin
            spacing: 10

            Text {
                Layout.preferredWidth: 45
                text: "State"
                color: theme.default_text_header_color
                font: theme.default_font
            }
            Text {
                Layout.preferredWidth: 100
                Layout.fillWidth: true
                text: "Track Name"
                color: theme.default_text_header_color
                font: theme.default_font
            }
            Text {
                Layout.preferredWidth: 100
                Layout.fillWidth: true
                text: "Instrument"
                color: theme.default_text_header_color
                font: theme.default_font
            }
            Text {
                Layout.preferredWidth: 35
                text: "Pan"
                color: theme.default_text_header_color
                font: theme.default_font
            }
            Text {
                Layout.preferredWidth: 80
                Layout.fillWidth: true
                text: "Volume"
                color: theme.default_text_header_color
                font: theme.default_font
            }
        }

        Repeater {
            id: trackRepeater

            delegate: MixerTrack {
                Layout.fillWidth: true
                Layout.leftMargin: section.mainMargin
                name: model.name
                isMuted: model.isMuted
                isSolo: model.isSolo
                volumeScaledDb: model.volumeScaledDb
                pan: model.pan
                instrumentModel: model.instrumentModel
                instrument: model.instrument
                muteToolTip: "Mute Track"
                soloToolTip: "Solo Track"

                onInstrumentSet: (instrumentValue) => model.instrument = instrumentValue
                onMuteClicked: model.isMuted = !isMuted
                onSoloClicked: model.isSolo = !isSolo
                onPanSet: (value) => model.pan = value
                onVolumeSet: (value) => model.volumeScaledDb = value

                Component.onCompleted: showInstrument()
            }
        }
    }
}
