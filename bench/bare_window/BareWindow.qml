import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// As much window as a plain Qt Quick program of Basic controls has: a row of
// buttons, a slider, a combo box, a text field, a strip with one moving
// 2-pixel line while playing, and a 40-row list.
ApplicationWindow {
    id: window
    objectName: "bareWindow"

    title: "Bare window"
    width: 1366
    height: 768
    visible: true

    function play() {
        sweep.restart()
    }
    function stop() {
        sweep.stop()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 15
        spacing: 15

        RowLayout {
            spacing: 10

            Repeater {
                model: ["Prev", "Next", "Stop", "Play", "Pause", "Exit Vamp"]
                Button {
                    text: modelData
                }
            }
            Slider {
                Layout.preferredWidth: 200
                value: 0.5
            }
            ComboBox {
                model: ["First song", "Second song", "Third song"]
            }
            TextField {
                placeholderText: "Bar"
            }
        }

        Rectangle {
            id: strip
            Layout.fillWidth: true
            Layout.preferredHeight: 220
            color: "#202020"

            Rectangle {
                id: line
                width: 2
                height: parent.height
                color: "#26A5DE"
            }
            NumberAnimation {
                id: sweep
                target: line
                property: "x"
                from: 0
                to: strip.width - line.width
                duration: 20000
                loops: Animation.Infinite
            }
        }

        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: 40
            delegate: ItemDelegate {
                required property int index
                width: ListView.view.width
                text: "Row " + (index + 1)
            }
        }
    }
}
