import QtQuick
import QtTest

// Test case that fails on every warning raised in its test functions.
TestCase {
    when: windowShown

    function init() {
        failOnWarning(/.?/)
    }

    // Waits until the popup is open and drawn. Until its first frame is
    // rendered, a press can miss the rows the popup has just made, so a
    // click right after `opened` may land on nothing.
    function waitForPopup(popup) {
        tryVerify(() => popup.opened, 2000, "the popup opens")
        popup.contentItem.Window.window.update()
        verify(waitForRendering(popup.contentItem, 2000), "the open popup is drawn")
    }
}
