import QtQuick
import QtTest

// Test case that fails on every warning raised in its test functions.
TestCase {
    when: windowShown

    function init() {
        failOnWarning(/.?/)
    }
}
