import QtQuick
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// One track of a mixer section: mute, solo, name, instrument, pan, volume.
Item {
    id: root

    KivoTheme { id: theme }

    signal instrumentSet(int instrumentValue)
    signal muteClicked()
    signal panSet(double value)
    signal soloClicked()
    signal volumeSet(double value)

    property string name: "Name"
    property int buttonSize: 14
    property alias isMuted: muteButton.checked
    property alias isSolo: soloButton.checked
    property double volumeScaledDb
    property double pan: 0.0
    property bool enableSolo: true
    property bool enableMute: true
    property string muteToolTip: "Mute Track"
    property string soloToolTip: "Solo Track"
    property var instrumentModel: null
    property alias currentInstrumentIndex: instrumentBox.currentIndex
    property alias instrumentControl: instrumentBox
    // The program the model holds, shown in the box; a delegate kept for
    // another song's track shows that track's.
    property int instrument: -1
    property bool showingInstrument: false

    implicitHeight: row.implicitHeight
    implicitWidth: row.implicitWidth

    // The controls snap to their marks by assigning their values, which
    // would end a plain binding; follow the model explicitly instead.
    onPanChanged: panDial.value = pan
    onVolumeScaledDbChanged: volumeSlider.value = volumeScaledDb
    onInstrumentChanged: showInstrument()
    onInstrumentModelChanged: showInstrument()

    // Gives the box the list and chooses the model's program in it, sending
    // neither back as a choice (a new list alone would choose its first row).
    function showInstrument() {
        showingInstrument = true
        if (instrumentBox.model !== instrumentModel)
            instrumentBox.model = instrumentModel
        instrumentBox.currentIndex = instrumentBox.indexOfValue(instrument)
        showingInstrument = false
    }

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 10

        Row {
            Layout.preferredWidth: 45
            Layout.alignment: Qt.AlignVCenter
            spacing: 3

            OutlineButton {
                id: muteButton
                objectName: "muteButton"
                text: "M"
                enabled: root.enableMute
                toolTipText: root.muteToolTip
                controlColor: "#26a5de"
                onClicked: root.muteClicked()
            }
            OutlineButton {
                id: soloButton
                objectName: "soloButton"
                text: "S"
                enabled: root.enableSolo
                toolTipText: root.soloToolTip
                controlColor: "#D3AF37"
                onClicked: root.soloClicked()
            }
        }

        Text {
            id: nameText
            objectName: "nameText"
            Layout.fillWidth: true
            Layout.preferredWidth: 100
            text: root.name
            color: "white"
            font: theme.default_font
            elide: Text.ElideRight

            MouseArea {
                id: nameHover
                anchors.fill: parent
                hoverEnabled: true
                onContainsMouseChanged: if (containsMouse) nameToolTipSlot.active = true
            }

            // Made on the first hover, as a mixer makes every track at
            // each song change.
            Loader {
                id: nameToolTipSlot
                anchors.fill: parent
                active: false
                sourceComponent: Item {
                    KivoToolTip {
                        delay: 500
                        text: root.name
                        // bound after the delay is set, so it holds for the
                        // first hover too
                        Component.onCompleted: visible = Qt.binding(() => nameHover.containsMouse && nameText.truncated)
                    }
                }
            }
        }

        CustomComboBox {
            id: instrumentBox
            objectName: "instrumentBox"
            Layout.fillWidth: true
            Layout.preferredWidth: 100
            textRole: "displayname"
            valueRole: "value"
            minimumPopupWidth: 220

            // No value is sent while nothing is chosen, e.g. for a program
            // that is not in the list.
            onCurrentIndexChanged: {
                if (isCompleted && currentIndex >= 0 && !root.showingInstrument)
                    root.instrumentSet(valueAt(currentIndex))
            }
            onActivated: (index) => {
                if (currentIndex >= 0)
                    root.instrumentSet(currentValue)
            }
        }

        KivoCustomDial {
            id: panDial
            objectName: "panDial"
            Layout.preferredWidth: 35
            Layout.alignment: Qt.AlignVCenter
            value: root.pan
            onMoved: root.panSet(value)
        }

        KivoCustomVolumeSlider {
            id: volumeSlider
            objectName: "volumeSlider"
            Layout.fillWidth: true
            Layout.preferredWidth: 80
            // travel for a setting by hand also in the smallest pane: the
            // name and instrument give way first
            Layout.minimumWidth: 140
            value: root.volumeScaledDb
            onMoved: root.volumeSet(value)
        }
    }
}
