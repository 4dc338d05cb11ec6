/*
 * Loads and saves the server settings as JSON. Read makes every check that can reject the whole
 * file before it assigns the first field, so an early return leaves the settings untouched; after
 * that each field falls back on its own. Write builds the file anew from the fields, so keys it
 * does not know are not carried over. An address left empty stands for every interface in both
 * directions.
 */
#include "osc_settings.h"

#include "kit/regular_file.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSaveFile>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>

namespace kivo::osc {

namespace {

// Shared by Read and Write, so that each finds what the other uses.
const QLatin1String kVersionKey("version");
const QLatin1String kEnabledKey("oscEnabled");
const QLatin1String kPortKey("oscListenPort");
const QLatin1String kAddressKey("oscListenAddress");

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr double kHighestPort = 65535;

// A whole number from 1 to 65535; 0 (a port the system would pick) and
// anything else give nothing.
std::optional<std::int32_t> ReadPort(const QJsonValue& value)
{
    // A port in quotes, such as "55037", is a string and not accepted.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is checked on the double, so the cast below cannot overflow. 8000.5 and 70000 are
    // refused; 8000.0 is taken.
    if (std::floor(number) != number || number < 1 || number > kHighestPort)
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}

// Nothing for every interface; a text that is no address gives the loopback
// address rather than every interface.
std::string ReadAddress(const QJsonValue& value, const std::string& path)
{
    // Undefined means that the key is absent. A key holding null or a number is present, so it
    // leads to the loopback address instead.
    if (value.isUndefined())
        return {};
    const QHostAddress address(value.toString());
    // Returns the address as Qt writes it, which can differ from the spelling in the file.
    if (value.isString() && !address.isNull())
        return address.toString().toStdString();
    std::cerr << "The osc settings file " << path << " holds no IP address as its oscListenAddress; the server "
              << "listens on 127.0.0.1 only." << std::endl;
    return "127.0.0.1";
}

} // namespace

void OscSettings::Read(const std::string& path)
{
    QByteArray bytes;
    try {
        // Read without waiting: a named pipe in the file's place would hold
        // the start for good.
        bytes = QByteArray::fromStdString(kit::ReadRegularFile(std::filesystem::u8path(path), kMaxFileBytes));
    } catch (const kit::FileReadError& failure) {
        // The kinds differ only in their message; after any of them the settings stay as they
        // were.
        if (failure.kind() == kit::FileReadError::Kind::TooLarge)
            std::cerr << "The osc settings file " << path << " is damaged: it is larger than " << kMaxFileBytes
                      << " bytes; the settings are kept as they are." << std::endl;
        else if (failure.kind() == kit::FileReadError::Kind::NotRegular)
            std::cerr << "The osc settings file " << path << " is damaged: " << failure.what()
                      << "; the settings are kept as they are." << std::endl;
        else
            qWarning() << "Failed to open osc settings file.";
        return;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        // The file stays as it is, so the user's settings can still be mended.
        std::cerr << "The osc settings file " << path << " is not a JSON object; the settings are kept as they are."
                  << std::endl;
        return;
    }
    const QJsonObject root = document.object();
    // The version must be a string that matches exactly; the number 1.0 does not count. Another
    // version is passed over without a message.
    const QJsonValue version = root.value(kVersionKey);
    if (!version.isString() || version.toString() != QLatin1String(kFormatVersion))
        return;
    const QJsonValue enabled = root.value(kEnabledKey);
    // A missing value, or one that is not a boolean, turns the server off; kDefaultEnabled is not
    // consulted here.
    oscEnabled = enabled.isBool() && enabled.toBool();
    const auto port = ReadPort(root.value(kPortKey));
    // This covers an absent key as well as an unusable value.
    if (!port)
        std::cerr << "The osc settings file " << path << " holds no port from 1 to 65535; the default port "
                  << kDefaultListenPort << " is used." << std::endl;
    oscListenPort = port.value_or(kDefaultListenPort);
    oscListenAddress = ReadAddress(root.value(kAddressKey), path);
}

QHostAddress OscSettings::ListenAddress() const
{
    // QHostAddress::Any takes in both IPv4 and IPv6 interfaces.
    return oscListenAddress.empty() ? QHostAddress(QHostAddress::Any) : QHostAddress(FromUtf8(oscListenAddress));
}

bool OscSettings::Write(const std::string& path) const
{
    const QString filePath = FromUtf8(path);
    const QDir folder = QFileInfo(filePath).absoluteDir();
    // A failure is only reported here; opening the file below then fails and gives the result.
    if (!folder.exists() && !QDir().mkpath(folder.absolutePath()))
        std::cerr << "Failed to create path for saving osc settings.\n";

    QJsonObject root;
    root.insert(kVersionKey, QLatin1String(kFormatVersion));
    root.insert(kEnabledKey, oscEnabled);
    root.insert(kPortKey, oscListenPort);
    // The key is left out for every interface, because Read takes a present but empty address as
    // no address and would keep the server to loopback.
    if (!oscListenAddress.empty())
        root.insert(kAddressKey, FromUtf8(oscListenAddress));
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);

    QSaveFile file(filePath);
    // QSaveFile writes to a temporary file, and commit puts it in place of the old one. The tests
    // run in this order, so a failed open or a short write never reaches commit and the old file
    // remains.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::cerr << "Failed to write the osc settings file " << path << ": " << file.errorString().toStdString()
                  << std::endl;
        return false;
    }
    return true;
}

} // namespace kivo::osc
