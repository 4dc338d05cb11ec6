// Creates or changes a cut.
RangeToolWindow {
    id: root

    signal createCutRequest(var startBar, var startBeat, var endBar, var endBeat)
    signal changeCutRequest(var startBar, var startBeat, var endBar, var endBeat)
    signal cutToolClosing()

    title: isEdit ? "Edit Cut" : "Create Cut"
    showEventId: false

    onWindowClosing: cutToolClosing()
    onOkay: {
        const request = isEdit ? changeCutRequest : createCutRequest
        request(panel.inBar, parseInt(panel.inBeat), panel.outBar, parseInt(panel.outBeat))
    }
}
