// libFuzzer target for the change-log reader. A log that reads must write
// back to one that reads the same.
#include "kivo_core/change_log_file.h"
#include "kivo_core/errors.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built with an explicit size, so zero bytes inside the input are kept.
    const std::string json(reinterpret_cast<const char*>(data), size);
    CL::ChangeLogFile::Loaded loaded;
    try {
        loaded = CL::ChangeLogFile::FromJson(json, "fuzz.logdata");
    } catch (const CL::ChangeLogFileError&) {
        // These two exceptions are the proper refusals. Another type is not caught here and ends
        // the run as a crash.
        return 0;
    } catch (const CL::ChangeLogVersionError&) {
        return 0;
    }
    const std::string written = CL::ChangeLogFile::ToJson(loaded.data);
    try {
        const CL::ChangeLogFile::Loaded back = CL::ChangeLogFile::FromJson(written, "written.logdata");
        // Compares the two written texts, not the input, which may differ in spacing or order and
        // still be valid.
        if (CL::ChangeLogFile::ToJson(back.data) != written) {
            std::fprintf(stderr, "The written log reads back otherwise:\n%s\n", written.c_str());
            std::abort();
        }
    } catch (const std::exception& e) {
        // A refusal here is a failure, since the text came from the writer itself.
        std::fprintf(stderr, "The written log does not read: %s\n%s\n", e.what(), written.c_str());
        std::abort();
    }
    return 0;
}
