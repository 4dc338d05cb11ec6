// Creates or changes a skip.
RangeToolWindow {
    id: root

    signal createSkipRequest(var startBar, var startBeat, var endBar, var endBeat)
    signal changeSkipRequest(var startBar, var startBeat, var endBar, var endBeat)
    signal skipToolClosing()

    title: isEdit ? "Edit Skip" : "Create Skip"

    onWindowClosing: skipToolClosing()
    onOkay: {
        const request = isEdit ? changeSkipRequest : createSkipRequest
        request(panel.inBar, parseInt(panel.inBeat), panel.outBar, parseInt(panel.outBeat))
    }
}
