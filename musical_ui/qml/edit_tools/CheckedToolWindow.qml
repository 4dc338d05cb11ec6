import QtQuick
import com.velmoraworks.kivo_ui

// An edit tool's window whose OK its controller may refuse. The tool view
// sends its request on okay(); the window closes after it unless the
// controller set a message saying why not, which stays until the user's
// next choice (RangeToolMessage shows it).
EditTool {
    id: root

    // Set by the controller when it refuses a request.
    property string message: ""

    signal okay()

    function accept() {
        root.message = ""
        root.okay()
        if (root.message === "")
            root.close()
    }
}
