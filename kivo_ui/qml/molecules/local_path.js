.pragma library

// The local path a chosen file or folder URL names, fully decoded: the URL's
// text keeps '#' and '%' escaped, which is no name a user has on disk.
function fromUrl(url) {
    let text = String(url)
    if (text.startsWith("file://"))
        text = text.substring("file://".length)
    try {
        return decodeURIComponent(text)
    } catch (error) {
        // Not a well-formed escape sequence: show the text as it stands.
        return text
    }
}
