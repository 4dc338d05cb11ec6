#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class Interface;

namespace kivo::osc {

// The network patch file with which a show-control peer sends our OSC
// server its commands. The only show data in it is the first song's number.
class QLabFileWriter
{
public:
    using Choices = std::vector<std::pair<QString, QString>>;

    explicit QLabFileWriter(std::shared_ptr<Interface> player);

    static std::string FileName();

    // The whole document, indented. Throws std::runtime_error without a player.
    QByteArray Document() const;
    // The document in one write; stream errors are the caller's.
    void Write(std::ostream& out) const;
    // Builds the document, then replaces the file in the folder that the
    // file URL names in one step, so a failure keeps an earlier file and
    // leaves no partial one. Returns the file's path; throws
    // std::runtime_error.
    QString WriteToFolder(const QString& folderUrl) const;

    static QJsonObject MakeParameter(const QString& key, const QString& displayName, const QString& type,
                                     const QString& defaultValue, bool hidden, const Choices& choices,
                                     bool fadeable);

private:
    std::shared_ptr<Interface> player_;
};

} // namespace kivo::osc
