import QtQuick
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// The caption and spin box of a range tool's value. The box's - and + only
// ask; the stepping, the bounds and what typed text becomes are decided here.
ColumnLayout {
    id: root

    property alias label: caption.text
    property alias intValue: spinBox.intValue
    property alias value: spinBox.value
    property alias from: spinBox.from
    property alias to: spinBox.to
    property alias defaultValue: spinBox.defaultValue
    property alias inputWidth: spinBox.inputWidth
    property real boxWidth: 125
    // 0 is shown as "∞" (a vamp without an end).
    property bool zeroIsInfinite: false
    // What text that is not a number becomes: "infinite", "revert" (the last
    // number) or "keep" (left as it is).
    property string notANumber: "revert"
    // Whether a typed number beyond the bounds becomes the nearer bound; a
    // box that keeps it leaves its controller to refuse it with a message.
    property bool clampsTyped: true
    property bool validateWhenEdited: true

    readonly property string infinity: "\u221E"

    spacing: 15

    function refreshButtons() {
        spinBox.decrementButton.enabled = intValue > from
        spinBox.incrementButton.enabled = intValue < to
    }

    function show(number) {
        intValue = number
        value = zeroIsInfinite && number === 0 ? infinity : String(number)
        refreshButtons()
    }

    function increment() {
        if (zeroIsInfinite && value === infinity)
            show(1)
        else if (intValue < to)
            show(Math.max(intValue + 1, from))
    }

    function decrement() {
        if (zeroIsInfinite && intValue <= 1)
            show(0)
        else if (intValue > from)
            show(Math.min(intValue - 1, to))
    }

    function validate() {
        const text = String(value).trim()
        if (/^[-+]?\d+$/.test(text)) {
            // Held in an int: a longer number would wrap into the bounds.
            const number = Math.max(-2147483647, Math.min(parseInt(text, 10), 2147483647))
            show(clampsTyped ? Math.min(Math.max(number, from), to) : number)
        } else if (notANumber === "infinite") {
            show(0)
        } else if (notANumber === "revert") {
            show(intValue)
        }
    }

    Text {
        id: caption
        objectName: "valueCaption"
        font.pixelSize: 14
        color: theme.default_text_color
        Layout.alignment: Qt.AlignHCenter
    }

    RecessedSpinBox {
        id: spinBox
        objectName: "valueInput"
        Layout.preferredWidth: root.boxWidth
        Layout.alignment: Qt.AlignHCenter
        onIncrementValue: root.increment()
        onDecrementValue: root.decrement()
        onEditingFinished: {
            if (root.validateWhenEdited)
                root.validate()
        }
    }
}
