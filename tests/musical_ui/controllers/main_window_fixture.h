#pragma once

// A temporary per-user folder, optionally with the demo show installed as
// the current show, and a product configuration whose players make no sound
// and open no MIDI system.
#include "demo_show_writer.h"
#include "pellora_player_factory.h"

#include "kivo_core/current_show.h"
#include "kivo_player_core/audio_output.h"
#include "kivo_player_core/midi_input.h"
#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/player_options.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <atomic>
#include <stdexcept>

namespace fixture {

class NoMidiInput : public kivo::player::MidiInput
{
public:
    std::vector<std::string> SourceNames() override { return {}; }
    void Open(unsigned, MessageFunction) override { throw std::runtime_error("no MIDI system in tests"); }
    void Close() override {}
};

// Counts how many players of the show went away.
class CountingPlayer : public kivo::Pellora2Interface
{
public:
    using kivo::Pellora2Interface::Pellora2Interface;
    ~CountingPlayer() override { ++destroyed; }

    static inline std::atomic<int> destroyed{0};
};

class QuietPlayerFactory : public kivo::qt::PelloraPlayerFactory
{
public:
    std::unique_ptr<Interface> CreatePlayer(const QString& showFolder,
                                            std::shared_ptr<kivo::PlayerOscCallback> oscCallback) override
    {
        ++created;
        kivo::player::PlayerOptions options;
        options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
        options.midi = std::make_unique<NoMidiInput>();
        return std::make_unique<CountingPlayer>(showFolder.toStdString(), dataDirectory().toStdString(),
                                                std::move(oscCallback), std::move(options));
    }

    int created = 0;
};

// The demo show, written once per test process: its stems and score take
// seconds to render under the sanitizers, a copy milliseconds.
inline QString WrittenDemoShow()
{
    static QTemporaryDir folder;
    static const bool written = [] {
        if (!folder.isValid())
            throw std::runtime_error("no temporary folder for the demo show");
        kivo::demo::DemoShowWriter::Write(folder.path().toStdString());
        return true;
    }();
    (void)written;
    return folder.path();
}

// Copies a folder's files into another, replacing what is there.
inline void CopyFolder(const QString& from, const QString& to)
{
    const QDir source(from);
    QDirIterator entries(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        const QString target = QDir(to).filePath(source.relativeFilePath(entry.filePath()));
        const bool copied = entry.isDir() ? QDir().mkpath(target)
                                          : QDir().mkpath(QFileInfo(target).path())
                                                && (!QFile::exists(target) || QFile::remove(target))
                                                && QFile::copy(entry.filePath(), target);
        if (!copied)
            throw std::runtime_error("cannot copy " + entry.filePath().toStdString() + " to " + target.toStdString());
    }
}

// The demo show installed as the current show of a user-data folder, as
// DemoShowWriter::Install does, from the process's written copy.
inline std::string InstallDemoShow(const QString& userDataFolder, const std::string& credential = {})
{
    CopyFolder(WrittenDemoShow(),
               QDir(userDataFolder).filePath(QLatin1String(kivo::demo::DemoShowWriter::folderName)));
    return kivo::demo::DemoShowWriter::Register(userDataFolder.toStdString(), credential);
}

class UserFolder
{
public:
    static constexpr const char* kShowName = "Demo Show";
    static constexpr const char* kCustomer = "Velmora Works";

    UserFolder() : previousHome_(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", home_.path().toUtf8());
        QDir().mkpath(UserDataFolder());
    }
    // Later tests write into the folder the test binary set, not into this removed one.
    ~UserFolder() { qputenv("XDG_DATA_HOME", previousHome_); }
    UserFolder(const UserFolder&) = delete;
    UserFolder& operator=(const UserFolder&) = delete;

    QString UserDataFolder() const { return QDir(home_.path()).filePath(QStringLiteral("pellora")); }
    QString ShowFolder() const
    {
        return QDir(UserDataFolder()).filePath(QLatin1String(kivo::demo::DemoShowWriter::folderName));
    }
    QString ChangeLogPath() const
    {
        return QDir(ShowFolder()).filePath(QLatin1String(kivo::demo::DemoShowWriter::changeLogName));
    }

    void InstallDemoShow() const { fixture::InstallDemoShow(UserDataFolder()); }

    // Rewrites the change log's file format ("1.1": newer minor, read-only;
    // "2.0": newer major, unreadable).
    void SetChangeLogFormat(const QString& format) const
    {
        QFile file(ChangeLogPath());
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("no change log in the demo show");
        QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        root.insert(QStringLiteral("format"), format);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("change log not writable");
        file.write(QJsonDocument(root).toJson());
    }

    void RemoveShowFile(const QString& name) const { QFile::remove(QDir(ShowFolder()).filePath(name)); }

private:
    QByteArray previousHome_;
    QTemporaryDir home_;
};

} // namespace fixture
