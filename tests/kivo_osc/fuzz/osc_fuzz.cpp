// libFuzzer target for the OSC reader, writer and command dispatch. Each
// input is used twice: as a received datagram, and as a line of text to
// encode, which must then read back whole.
#include "osc_datagram_handler.h"
#include "osc_message_reader.h"
#include "osc_message_writer.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace {

// Every operation does nothing; Error keeps quiet so the run stays fast.
class QuietProcs : public kivo::osc::OscProcInterface
{
public:
    void Error(const std::string&, const std::string&) override {}
};

void Fail(const char* what, const QString& text)
{
    std::fprintf(stderr, "%s for the text \"%s\"\n", what, text.toUtf8().constData());
    std::abort();
}

void DriveDatagram(const std::uint8_t* data, std::size_t size)
{
    std::ostream discard(nullptr);
    QuietProcs procs;
    kivo::osc::HandleOscDatagram(reinterpret_cast<const char*>(data), size, &procs, discard);
}

void DriveText(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (text.isEmpty() || text.contains(QChar(0)) || text.section(u' ', 0, 0) == QLatin1String("#bundle"))
        return;
    const QByteArray encoded = kivo::osc::EncodeOscMessage(text);
    // an exact copy, so a read past the end is caught
    const std::vector<char> bytes(encoded.begin(), encoded.end());
    std::size_t consumed = 0;
    try {
        kivo::osc::ParseOscMessage(bytes.data(), bytes.size(), consumed);
    } catch (const std::runtime_error& e) {
        Fail(e.what(), text);
    }
    if (consumed != bytes.size())
        Fail("Encoded message not read whole", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DriveDatagram(data, size);
    DriveText(data, size);
    return 0;
}
