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

    // The items in `item`'s tree that draw through an offscreen pass: a
    // shader effect, its source, a layer. On a software renderer each one
    // compiles shaders when the window first shows and renders again on
    // every change.
    function offscreenPasses(item) {
        const found = []
        const visit = (at) => {
            const type = String(at)
            if (type.startsWith("QQuickShaderEffect") || (at.layer && at.layer.enabled))
                found.push(type)
            for (let i = 0; i < at.children.length; ++i)
                visit(at.children[i])
        }
        visit(item)
        return found
    }

    // How much darker the pixel at `item`'s point (x, y) is drawn than the
    // one at (awayX, awayY), in `image` grabbed from `grabbed`: a shadow's
    // depth on a light window, 0 to 255.
    function darkerBy(image, grabbed, item, x, y, awayX, awayY) {
        const at = item.mapToItem(grabbed, x, y)
        const away = item.mapToItem(grabbed, awayX, awayY)
        return Math.round(image.red(Math.floor(away.x), Math.floor(away.y))
                          - image.red(Math.floor(at.x), Math.floor(at.y)))
    }
}
