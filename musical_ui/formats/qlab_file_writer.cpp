/*
 * Builds the JSON patch as a tree of menus: the root parameters offer a choice of message, and the
 * condition whose predicate matches it supplies further parameters and the OSC template.
 * Document() assembles the tree from the helpers below and asks the player for the first song
 * number at each call; Write() and WriteToFolder() both put out its bytes. A parameter's key, the
 * word in a predicate and the {placeholder} in a template are tied together by their spelling
 * alone, so they must be renamed together.
 */
#include "qlab_file_writer.h"

#include "kivo_player_core/interface.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUrl>

#include <stdexcept>

namespace kivo::osc {

namespace {

// Also the tail of the document's identifier, so a new file name changes the identifier as well.
const char* const kFileName = "qlab_network_patch_definition.qlabnetwork";
// The peer may edit it; one below the server's own default on purpose.
constexpr int kDefaultPort = 55036;
constexpr int kStringWidth = 125;

// An empty array leaves its key out of the object instead of writing an empty list. Nested
// conditions refine this one, so their predicates can test a key that is declared in parameters
// here.
QJsonObject Condition(const QString& predicate, const QString& templ, const QJsonArray& parameters,
                      const QJsonArray& nested = {})
{
    QJsonObject condition{{"predicate", predicate}, {"template", templ}};
    if (!parameters.isEmpty())
        condition.insert("parameters", parameters);
    if (!nested.isEmpty())
        condition.insert("conditions", nested);
    return condition;
}

// Only the plain volume command passes true; the fadeto commands pass false, as they carry a fade
// time of their own.
QJsonObject DbValue(bool fadeable)
{
    return QLabFileWriter::MakeParameter("dbvalue", "Target Volume (dB)", "scalar", "-6.0", false, {}, fadeable);
}

QJsonObject ScalarFadeTime()
{
    return QLabFileWriter::MakeParameter("timevalue", "Fade Time (sec)", "scalar", "1.0", false, {}, false);
}

QJsonObject SongCondition(const QString& firstSong)
{
    // Only play names a song: with the default prefix and song 12 it gives /kivo/song/12/play,
    // while fadeto with its defaults gives /kivo/fadeto -6.0 1.0.
    const QJsonArray nested{
        Condition("action == 'play'", "{prefix}/song/{songnumber}/{action}",
                  {QLabFileWriter::MakeParameter("songnumber", "Song Number", "string", firstSong, false, {}, false)}),
        Condition("action == 'fadeout'", "{prefix}/{action} {timevalue}",
                  {QLabFileWriter::MakeParameter("timevalue", "Fade Time (sec)", "string", "3.0", false, {}, false)}),
        Condition("action == 'fadeto'", "{prefix}/{action} {dbvalue} {timevalue}", {DbValue(false), ScalarFadeTime()}),
        Condition("action == 'volume'", "{prefix}/volume {dbvalue}", {DbValue(true)}),
    };
    const QJsonObject action = QLabFileWriter::MakeParameter(
        "action", "Action", "menu", "play", false,
        {{"Play", "play"}, {"Fade Out", "fadeout"}, {"Fade To", "fadeto"}, {"Volume", "volume"}}, false);
    return Condition("message == 'song'", "{prefix}/{action}", {action}, nested);
}

QJsonObject EventCondition()
{
    // The action menu is hidden and has one choice, so the user fills in just the ID: 7 gives
    // /kivo/event/7/go.
    return Condition("message == 'event'", "{prefix}/{message}/{eventid}/{eventaction}",
                     {QLabFileWriter::MakeParameter("eventid", "Target Event ID", "string", "", false, {}, false),
                      QLabFileWriter::MakeParameter("eventaction", "Action", "menu", "go", true, {{"Go", "go"}}, false)});
}

QJsonObject SfxCondition()
{
    // Play and stop need no values and use the outer template, as in /kivo/sfx/3/stop; fadeto
    // appends level and time, as in /kivo/sfx/3/fadeto -6.0 1.0.
    const QJsonArray nested{Condition("sfxaction == 'fadeto'",
                                      "{prefix}/{message}/{sfxid}/fadeto {dbvalue} {timevalue}",
                                      {DbValue(false), ScalarFadeTime()})};
    return Condition(
        "message == 'sfx'", "{prefix}/{message}/{sfxid}/{sfxaction}",
        {QLabFileWriter::MakeParameter("sfxid", "Target Sfx ID", "string", "", false, {}, false),
         QLabFileWriter::MakeParameter("sfxaction", "Action", "menu", "play", false,
                                       {{"Play/Fade In", "play"}, {"Stop/Fade Out", "stop"}, {"Fade To", "fadeto"}},
                                       false)},
        nested);
}

QJsonObject GeneralCondition()
{
    // The custom text takes the place of the action word, so customcmd stays out of the address.
    // Advance and stop have no condition here and use the outer template, as in /kivo/advance.
    const QJsonArray nested{
        Condition("action == 'pause'", "{prefix}/{action}", {}),
        Condition("action == 'customcmd'", "{prefix}/{custommsg}",
                  {QLabFileWriter::MakeParameter("custommsg", "Custom Command", "string", "", false, {}, false)}),
    };
    const QJsonObject action = QLabFileWriter::MakeParameter(
        "action", "Action", "menu", "advance", false,
        {{"Advance", "advance"}, {"Pause", "pause"}, {"Stop", "stop"}, {"Custom", "customcmd"}}, false);
    return Condition("message == 'general'", "{prefix}/{action}", {action}, nested);
}

QString FirstSongNumber(const Interface& player)
{
    const Interface::SongNameMap songs = player.GetSongNamesBySongNumber();
    // First in the map's own order; a show without songs leaves the field's default empty.
    return songs.empty() ? QString() : QString::fromStdString(songs.begin()->first);
}

} // namespace

QLabFileWriter::QLabFileWriter(std::shared_ptr<Interface> player) : player_(std::move(player)) {}

std::string QLabFileWriter::FileName()
{
    return kFileName;
}

QJsonObject QLabFileWriter::MakeParameter(const QString& key, const QString& displayName, const QString& type,
                                          const QString& defaultValue, bool hidden, const Choices& choices,
                                          bool fadeable)
{
    QJsonObject parameter{{"key", key},
                          {"type", type},
                          {"defaultValue", defaultValue},
                          {"hidden", hidden},
                          {"fadeable", fadeable}};
    if (!displayName.isEmpty())
        parameter.insert("displayName", displayName);
    if (!choices.empty()) {
        // Each choice is an object of its own in an array, because QJsonObject sorts its keys: in
        // a single object Fade Out would come before Play.
        QJsonArray values;
        for (const auto& [display, value] : choices)
            values.append(QJsonObject{{display, value}});
        parameter.insert("values", values);
    }
    if (type == "string")
        parameter.insert("width", kStringWidth);
    return parameter;
}

QByteArray QLabFileWriter::Document() const
{
    if (!player_)
        throw std::runtime_error("QLab File Writer has no data to write.");
    const QJsonObject message = MakeParameter(
        "message", "Message", "menu", "song", false,
        {{"Song", "song"}, {"Event", "event"}, {"SFX", "sfx"}, {"General", "general"}}, false);
    const QJsonObject root{
        {"identifier", QString("com.velmoraworks.") + kFileName},
        {"displayName", "KIVO Software"},
        {"api", 1},
        {"messageType", "OSC"},
        {"network", QJsonArray{QJsonObject{{"canEditPort", true}, {"defaultPort", kDefaultPort}, {"transport", "UDP"}}}},
        {"parameters",
         QJsonArray{MakeParameter("prefix", "", "string", "/kivo", true, {}, false), message}},
        {"conditions",
         QJsonArray{SongCondition(FirstSongNumber(*player_)), EventCondition(), SfxCondition(), GeneralCondition()}},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

void QLabFileWriter::Write(std::ostream& out) const
{
    // Built before the stream is touched, so a missing player throws with nothing written.
    const QByteArray bytes = Document();
    out.write(bytes.constData(), bytes.size());
}

QString QLabFileWriter::WriteToFolder(const QString& folderUrl) const
{
    const QByteArray bytes = Document();
    // The folder as a URL first, so a '#' or '?' in its name stays part of
    // the path.
    const QString folder = QUrl(folderUrl, QUrl::TolerantMode).toLocalFile();
    // toLocalFile() gives an empty string for any URL whose scheme is not file, which includes a
    // plain path such as /shows/a.
    if (folder.isEmpty())
        throw std::runtime_error("The folder is not a local file URL: " + folderUrl.toStdString());
    const QString path = QDir(folder).filePath(QString::fromLatin1(kFileName));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    // A short write skips commit(), and QSaveFile then discards its temporary file when it goes
    // out of scope; the target changes only in commit().
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    return path;
}

} // namespace kivo::osc
