import QtQuick
import QtQuick.Layouts

// Spin box whose - and + buttons only emit signals: its user steps, clamps and
// enables. Shows "∞" until it is given another starting value.
Item {
    id: root

    property string value
    property int intValue: 1
    property bool editable: true
    property real inputWidth: 50
    property int from: 0
    property int to: 99
    property real textIndent: 5
    readonly property FlatButton decrementButton: minus
    readonly property FlatButton incrementButton: plus
    property var defaultValue: "∞"
    property alias inputFocus: field.focus

    signal incrementValue()
    signal decrementValue()
    signal editingFinished()
    signal textEdited()

    height: 25
    implicitWidth: row.implicitWidth + 2

    Component.onCompleted: {
        intValue = defaultValue === "∞" ? from : parseInt(defaultValue)
        value = defaultValue
    }
    onIntValueChanged: {
        minus.enabled = intValue > from
        plus.enabled = intValue < to
    }

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 0

        FlatButton {
            id: minus
            text: "-"
            Layout.preferredWidth: 25
            Layout.preferredHeight: 25
            // The second click of a double-click is no click.
            property bool releaseOfDoubleClick: false
            onClicked: {
                if (!releaseOfDoubleClick)
                    root.decrementValue()
            }
            onDoubleClicked: releaseOfDoubleClick = true
            onReleased: Qt.callLater(() => releaseOfDoubleClick = false)
        }
        RecessedTextInput {
            id: field
            objectName: "field"
            text: root.value
            editable: root.editable
            textIndent: root.textIndent
            horizontalAlignment: TextInput.AlignHCenter
            Layout.preferredWidth: root.inputWidth
            Layout.fillWidth: true
            Layout.preferredHeight: 25
            onEditingFinished: root.editingFinished()
            // The spin box's value is what the field shows, typed or set.
            onTextEdited: {
                root.value = text
                root.textEdited()
            }
        }
        FlatButton {
            id: plus
            text: "+"
            Layout.preferredWidth: 25
            Layout.preferredHeight: 25
            property bool releaseOfDoubleClick: false
            onClicked: {
                if (!releaseOfDoubleClick)
                    root.incrementValue()
            }
            onDoubleClicked: releaseOfDoubleClick = true
            onReleased: Qt.callLater(() => releaseOfDoubleClick = false)
        }
    }
}
