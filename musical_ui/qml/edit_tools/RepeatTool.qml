// Creates or changes a repeat: the range played a number of times.
RangeToolWindow {
    id: root

    property alias intValue: valueInput.intValue
    property alias value: valueInput.value

    signal createRepeatRequest(string startBar, int startBeat, string endBar, int endBeat, int count)
    signal changeRepeatRequest(string startBar, int startBeat, string endBar, int endBeat, int count)
    signal repeatToolClosing()

    title: isEdit ? "Edit Repeat" : "Create Repeat"
    showEventId: false

    valueItems: [
        RangeValueInput {
            id: valueInput
            label: "Repeat Count"
            from: 1
            to: 500
            defaultValue: "2"
            boxWidth: 125
            inputWidth: 45
            notANumber: "revert"
            validateWhenEdited: false
        }
    ]

    onWindowClosing: repeatToolClosing()
    onOkay: {
        valueInput.validate()
        const request = isEdit ? changeRepeatRequest : createRepeatRequest
        request(panel.inBar, parseInt(panel.inBeat), panel.outBar, parseInt(panel.outBeat), valueInput.intValue)
    }
}
