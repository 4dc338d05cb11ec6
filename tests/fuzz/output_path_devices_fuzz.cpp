// libFuzzer target for the output-path device file. A file that reads must
// write back to the same paths.
#include "output_path_devices_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

using kivo::qt::OutputPathDevicesFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The explicit size keeps zero bytes inside the input.
    const std::string text(reinterpret_cast<const char*>(data), size);
    OutputPathDevicesFile::PathMap paths;
    try {
        paths = OutputPathDevicesFile::Parse(text);
    } catch (const std::runtime_error&) {
        // A std::runtime_error is a proper refusal. A std::logic_error, such as std::out_of_range
        // from a number conversion, is not caught and ends the run.
        return 0;
    }
    const std::string written = OutputPathDevicesFile::Serialize(paths);
    try {
        // The first written text is the reference, as the input may be laid out differently and
        // still be valid.
        if (OutputPathDevicesFile::Serialize(OutputPathDevicesFile::Parse(written)) != written) {
            std::fprintf(stderr, "The written file reads back otherwise:\n%s\n", written.c_str());
            std::abort();
        }
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "The written file does not read: %s\n%s\n", e.what(), written.c_str());
        std::abort();
    }
    return 0;
}
