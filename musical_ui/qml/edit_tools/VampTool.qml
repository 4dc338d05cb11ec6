// Creates or changes a vamp; a count of 0 ("∞") vamps until the user moves on.
RangeToolWindow {
    id: root

    property alias intValue: valueInput.intValue
    property alias value: valueInput.value

    signal createVampRequest(string startBar, int startBeat, string endBar, int endBeat, int count)
    signal changeVampRequest(string startBar, int startBeat, string endBar, int endBeat, int count)
    signal vampToolClosing()

    title: isEdit ? "Edit Vamp" : "Create Vamp"

    valueItems: [
        RangeValueInput {
            id: valueInput
            label: "Vamp Count"
            from: 0
            to: 500
            defaultValue: "\u221E"
            boxWidth: 125
            inputWidth: 45
            zeroIsInfinite: true
            notANumber: "infinite"
        }
    ]

    onWindowClosing: vampToolClosing()
    onOkay: {
        valueInput.validate()
        const request = isEdit ? changeVampRequest : createVampRequest
        request(panel.inBar, parseInt(panel.inBeat), panel.outBar, parseInt(panel.outBeat), valueInput.intValue)
    }
}
