import QtQuick
import QtQuick.Controls
import com.velmoraworks.kivo_ui

// A button beside a captioned switch.
Item {
    id: root

    property string buttonText: qsTr("Package")
    property string toggleText: ""
    property alias toggled: toggleSwitch.checked
    property int fontSize: ownTheme.default_font.pixelSize
    readonly property alias toggle: toggleSwitch
    readonly property alias button: packageButton
    property real spacing: 5

    signal clicked()

    implicitHeight: packageButton.implicitHeight + toggleSwitch.implicitHeight
    implicitWidth: packageButton.width + toggleSwitch.implicitWidth

    KivoTheme { id: ownTheme }

    FlatButton {
        id: packageButton
        objectName: "packageButton"
        text: root.buttonText
        width: 80
        anchors.left: parent.left
        anchors.leftMargin: root.spacing
        anchors.verticalCenter: parent.verticalCenter
        onClicked: root.clicked()
        Keys.onReturnPressed: (event) => {
            event.accepted = true
            root.clicked()
        }
    }

    Switch {
        id: toggleSwitch
        objectName: "packageSwitch"
        anchors.left: packageButton.right
        anchors.leftMargin: root.spacing
        anchors.verticalCenter: parent.verticalCenter
        scale: activeFocus ? 0.75 : 0.65
        Keys.onReturnPressed: (event) => {
            event.accepted = true
            toggleSwitch.toggle()
        }
    }

    Text {
        id: toggleCaption
        anchors.left: toggleSwitch.right
        anchors.leftMargin: root.spacing
        anchors.verticalCenter: parent.verticalCenter
        text: root.toggleText
        font.pixelSize: root.fontSize
        color: ownTheme.default_text_color
    }
}
