.pragma library

// Conversions shared by the sound-effect dialogs. A volume position v stands
// for 25 * ln(v) decibels (1.0 is 0 dB).

function decibels(position) {
    return 25 * Math.log(position)
}

function positionFromDecibels(db) {
    return Math.exp(db / 25)
}

function gain(position) {
    return Math.pow(10, decibels(position) / 20)
}

// Seconds as typed, read from their leading number, to whole milliseconds.
// Rounded to the microsecond first, so 2.01 s is 2010 ms and not 2009.
function milliseconds(text) {
    const seconds = parseFloat(text)
    if (isNaN(seconds))
        return 0
    return Math.trunc(Math.round(seconds * 1e6) / 1e3)
}

function valueText(value) {
    return value === undefined || value === null ? "" : String(value)
}
