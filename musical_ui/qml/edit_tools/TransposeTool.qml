// Creates or changes a transposition of the range by half steps.
RangeToolWindow {
    id: root

    property alias intValue: valueInput.intValue
    property alias value: valueInput.value

    signal createTransposeRequest(string startBar, int startBeat, string endBar, int endBeat, int halfSteps)
    signal changeTransposeRequest(string startBar, int startBeat, string endBar, int endBeat, int halfSteps)
    signal transposeToolClosing()

    title: isEdit ? "Edit Transposition" : "Transpose Key"
    showEventId: false
    showSelectAll: true

    valueItems: [
        RangeValueInput {
            id: valueInput
            label: "Half Steps"
            from: -6
            to: 6
            defaultValue: "0"
            boxWidth: 125
            inputWidth: 50
            notANumber: "keep"
        }
    ]

    onWindowClosing: transposeToolClosing()
    onOkay: {
        valueInput.validate()
        const request = isEdit ? changeTransposeRequest : createTransposeRequest
        request(panel.inBar, parseInt(panel.inBeat), panel.outBar, parseInt(panel.outBeat), valueInput.intValue)
    }
}
