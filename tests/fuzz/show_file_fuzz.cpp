// libFuzzer target for the show file reader.
#include "kivo_player_core/show_file.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        // The result is dropped: the target looks for crashes and for exceptions other than
        // ShowFileError.
        kivo::player::ShowFile::FromJson(bytes, "show.json");
    } catch (const kivo::player::ShowFileError&) {
    }
    return 0;
}
