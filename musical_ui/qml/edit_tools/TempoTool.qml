// Creates or changes a tempo scale: the range played at a percentage of its
// tempo. The controller turns the percent into a factor.
RangeToolWindow {
    id: root

    property alias intValue: valueInput.intValue
    property alias value: valueInput.value

    signal createTempoRequest(string startBar, int startBeat, string endBar, int endBeat, int percent)
    signal changeTempoRequest(string startBar, int startBeat, string endBar, int endBeat, int percent)
    signal tempoToolClosing()

    title: isEdit ? "Edit Tempo Scale" : "Scale Tempo"
    showEventId: false
    showSelectAll: true

    valueItems: [
        RangeValueInput {
            id: valueInput
            label: "Percent Change"
            from: 50
            to: 200
            defaultValue: "100"
            boxWidth: 100
            inputWidth: 45
            notANumber: "revert"
            clampsTyped: false
        }
    ]

    onWindowClosing: tempoToolClosing()
    onOkay: {
        valueInput.validate()
        const request = isEdit ? changeTempoRequest : createTempoRequest
        request(panel.inBar, parseInt(panel.inBeat), panel.outBar, parseInt(panel.outBeat), valueInput.intValue)
    }
}
