.pragma library

// Display text of a menu shortcut in the notation of the given platform
// (the value of Qt.platform.os). On Linux "Cmd" is the Ctrl key, as on
// Windows after its menu converted it, so Linux uses the Windows notation
// with Cmd written Ctrl.

const macSteps = [
    ["CMD", "\u2318"],
    ["CTRL", "^"],
    ["SHIFT", "\u21e7"],
    ["BACKSPACE", "\u232b"],
    ["ALT", "\u2325"],
    ["+", ""],
    [" ", "Space"],
    ["RIGHT", "\u25b6"]
]

const windowsSteps = [
    ["CMD", "INVALID"],
    ["CTRL", "Ctrl"],
    ["SHIFT", "Shift"],
    ["ALT", "Alt"],
    ["BACKSPACE", "Backspace"],
    [" ", "Space"],
    ["RIGHT", "Right Arrow"]
]

const linuxSteps = [["CMD", "Ctrl"]].concat(windowsSteps.slice(1))

function stepsFor(os) {
    switch (String(os).toLowerCase()) {
    case "osx":
        return macSteps
    case "windows":
        return windowsSteps
    case "linux":
        return linuxSteps
    default:
        return null
    }
}

function nativeShortcutText(shortcut, os) {
    if (shortcut === undefined || shortcut === null)
        return ""
    const text = String(shortcut)
    if (text === "")
        return ""
    const steps = stepsFor(os)
    if (steps === null) {
        console.log("Unknown Platform for Shortcut Translation " + text)
        return text
    }
    let result = text.toUpperCase()
    for (const [pattern, replacement] of steps)
        result = result.split(pattern).join(replacement)
    return result
}
