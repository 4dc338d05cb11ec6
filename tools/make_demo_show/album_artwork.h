#pragma once

#include <QString>

namespace kivo::demo {

// Draws the demo show's album artwork and saves it as a JPEG; false on failure.
bool WriteAlbumArtwork(const QString& path, const QString& title);

} // namespace kivo::demo
