import QtQuick
import QtQuick.Layouts

// Integer spin box that steps, parses and clamps its value itself; with
// underflowWithInfinite the value from - 1 stands for "Infinite".
Item {
    id: root

    property string value: "1"
    property int intValue: 1
    property bool editable: true
    property bool underflowWithInfinite: false
    property int from: 0
    property int to: 99

    signal validateInput()

    height: 25

    function show(text) {
        root.value = text
        field.text = text
    }

    function refresh() {
        const lowest = underflowWithInfinite ? from - 1 : from
        let text = String(intValue)
        if (intValue === from && !underflowWithInfinite) {
            minus.enabled = false
        } else if (intValue === from - 1 && underflowWithInfinite) {
            text = "Infinite"
            minus.enabled = false
        } else if (intValue < lowest) {
            intValue = from // runs refresh() again
            return
        } else {
            minus.enabled = true
        }
        if (intValue === to) {
            plus.enabled = false
        } else if (intValue > to) {
            intValue = to // runs refresh() again
            return
        } else {
            plus.enabled = true
        }
        show(text)
    }

    onValueChanged: field.text = value
    onIntValueChanged: refresh()
    Component.onCompleted: refresh()

    onValidateInput: {
        const number = parseInt(field.text)
        if (isNaN(number)) {
            if (underflowWithInfinite) {
                show("Infinite")
                intValue = from - 1
            } else {
                show(String(intValue))
            }
            return
        }
        const clamped = Math.min(Math.max(number, from), to)
        show(String(clamped))
        intValue = clamped
    }

    RowLayout {
        id: row
        anchors.fill: parent

        FlatButton {
            id: minus
            objectName: "decrementButton"
            text: "-"
            Layout.preferredWidth: 25
            Layout.preferredHeight: 25
            // A double-click counts as two clicks: its first click and the
            // double-click itself, whatever click the release reports.
            property bool releaseOfDoubleClick: false
            onClicked: {
                if (!releaseOfDoubleClick)
                    root.intValue -= 1
            }
            onDoubleClicked: {
                releaseOfDoubleClick = true
                root.intValue -= 1
            }
            onReleased: Qt.callLater(() => releaseOfDoubleClick = false)
        }
        CustomTextInput {
            id: field
            objectName: "field"
            text: "1"
            editable: root.editable
            horizontalAlignment: TextEdit.AlignHCenter
            Layout.preferredWidth: root.width - 50 - 4 * row.spacing
            Layout.preferredHeight: 25
            onEditingFinished: root.validateInput()
        }
        FlatButton {
            id: plus
            objectName: "incrementButton"
            text: "+"
            Layout.preferredWidth: 25
            Layout.preferredHeight: 25
            property bool releaseOfDoubleClick: false
            onClicked: {
                if (!releaseOfDoubleClick)
                    root.intValue += 1
            }
            onDoubleClicked: {
                releaseOfDoubleClick = true
                root.intValue += 1
            }
            onReleased: Qt.callLater(() => releaseOfDoubleClick = false)
        }
    }
}
