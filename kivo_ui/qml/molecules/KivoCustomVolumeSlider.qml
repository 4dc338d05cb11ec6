import QtQuick

// Volume slider in the system's decibel scale: a gain v reads 25 * ln(v) dB.
KivoCustomSlider {
    id: control

    sliderStep: 0.01
    from: 0.04076220398 // -80 dB
    to: 1.0
    showZeroMark: true
    zeroMark: 0.7866278611 // -6 dB
    customDisplayFunction: function (value) { return (25 * Math.log(value)).toFixed(3) }
    customInvertFunction: function (text) { return Math.exp(parseFloat(text) / 25) }

    KivoToolTip {
        objectName: "volumeToolTip"
        visible: control.hovered || control.activeFocus
        delay: 500
        text: "Value: " + (25 * Math.log(control.value)).toFixed(1) + " dB"
    }
}
