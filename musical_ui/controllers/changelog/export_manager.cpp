/*
 * Builds a printable report of a show's event log as HTML and writes it to disk as a PDF.
 * ExportReport is the entry point: BuildHtml gathers songs, events, markers and network paths from
 * the player and the editor, and RenderToPdf lays that text out. The HTML names its pictures by
 * short keys instead of paths, and BuildIconMap ties those keys to SVG resources, which are drawn
 * as inline objects. Failures below travel as exceptions up to ExportReport, which adds the target
 * file to the message. The song names must be loaded before any song heading is built, and the
 * page size set before paragraphs are kept together.
 */
#include "export_manager.h"

#include "event_info_item.h"
#include "show_manager.h"
#include "svg_inline_object.h"

#include "kit/outside_text.h"
#include "kivo_core/current_show.h"
#include "kivo_core/editor.h"
#include "kivo_core/event_codes.h"
#include "kivo_core/kivo_event.h"
#include "kivo_core/network_path.h"
#include "kivo_player_core/interface.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextImageFormat>

#include <algorithm>
#include <stdexcept>

namespace kivo::qt {

namespace {

const char* const kSeparator = "<p class='meta'>____________________________________________________<br/></p>";
// Without an AM/PM marker, hh counts hours from 00 to 23; the closing t prints the time zone.
const char* const kDateFormat = "MM-dd-yyyy hh:mm:ss t";
// BuildIconMap compares the product name with this text exactly, case included, to choose the
// logo.
const char* const kSisterProductName = "Morven|hall";
const char* const kSongHeaderSpacer = "<div class='songHeaderSpacer'>&nbsp;</div>";
const char* const kSongSpacer = "<div class='songSpacer'>&nbsp;</div>";
constexpr int kResolutionDpi = 1000;
constexpr double kMarginInches = 0.75;
// These three sizes are fallbacks, used by ReplaceImagesWithSvgObjects when an image in the HTML
// carries no usable size of its own.
constexpr double kLogoSize = 35.0;
constexpr double kIconSize = 12.0;
constexpr double kNoteHeadSize = 10.0;

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The index counts from 0, so the row numbered 1 is rowA, row 2 is rowB and so on; the style sheet
// gives the two classes different backgrounds.
QString RowClass(std::size_t index)
{
    return index % 2 == 0 ? QStringLiteral("rowA") : QStringLiteral("rowB");
}

// What a report row needs to know about an event code. Both pointers refer to string literals, so
// the struct can be copied and kept freely.
struct TypeInfo
{
    const char* type;
    // Must be a key that BuildIconMap inserts; for any other key ReplaceImagesWithSvgObjects
    // leaves the image alone and only logs it.
    const char* iconKey;
    bool point; // one position instead of a start and an end
};

TypeInfo TypeOf(codes::EventCode code)
{
    switch (code) {
    case codes::kVamp:
        return {"Vamp", "icon-vamp", false};
    case codes::kRepeat:
        return {"Repeat", "icon-repeat", false};
    case codes::kCut:
        return {"Cut", "icon-cut", false};
    case codes::kTranspose:
        return {"Transpose", "icon-transpose", false};
    case codes::kTempoScale:
        return {"Scale Tempo", "icon-tempo", false};
    case codes::kMarker:
        return {"Marker", "icon-marker", true};
    case codes::kClick:
        return {"Click", "icon-click", false};
    case codes::kSkip:
        // The key differs from the type name on purpose of lookup: "icon-skip" is already taken by
        // the picture PlaybackStateBlock uses for state 2.
        return {"Skip", "icon-fermata", false};
    case codes::kCaesura:
        return {"Caesura", "icon-caesura", true};
    case codes::kOsc:
        return {"Osc", "icon-osc", true};
    // Named as the event list names them.
    case codes::kSfx:
        return {"Sfx", "icon-sfx", true};
    case codes::kAmbientSfx:
        return {"Ambient Sfx", "icon-ambient-sfx", false};
    default:
        // An unlisted code still gets a row with its positions, but with an empty type, no mapped
        // icon and, through ValueText's own default, an empty value.
        return {"", "", false};
    }
}

// The label is the bar and beat text from PositionOf, already escaped, and the offset is the ticks
// past it. Offset 0 prints the label alone; offset 120 adds a muted part holding 120.
QString PositionCell(const QString& label, int offset)
{
    if (offset == 0)
        return label;
    return QStringLiteral("%1<span class='muted'>|%2</span>").arg(label).arg(offset);
}

QString FormattedDate(const QDateTime& time)
{
    // An invalid time becomes an empty string, which leaves the cell of the metadata table blank.
    return time.isValid() ? time.toLocalTime().toString(QLatin1String(kDateFormat)) : QString();
}

} // namespace

// Only the port text is kept from the OSC settings, and it stays empty while OSC is off. It is a
// snapshot: settings changed after construction do not reach the report.
ExportManager::ExportManager(std::shared_ptr<kivo::CurrentShow> currentShow,
                             std::shared_ptr<kivo::ShowManager> showManager, std::shared_ptr<Interface> player,
                             kivo::osc::OscSettings oscSettings, QString showName, QUrl destination,
                             QString productName)
    : currentShow_(std::move(currentShow))
    , showManager_(std::move(showManager))
    , player_(std::move(player))
    , showName_(std::move(showName))
    , destination_(std::move(destination))
    , oscPortText_(oscSettings.oscEnabled ? QString::number(oscSettings.oscListenPort) : QString())
    , productName_(std::move(productName))
{
}

void ExportManager::ExportReport()
{
    // A URL can be a local one and still have an empty path, so both are checked before the path
    // is used as the target.
    const bool localFile = destination_.isLocalFile() && !destination_.toLocalFile().isEmpty();
    const QString target = localFile ? destination_.toLocalFile() : destination_.toString();
    // Every failure names the file, since the user reads it in a message.
    try {
        // Thrown inside the try block so that this refusal gets the same prefix with the file name
        // as a failure while building or saving.
        if (!localFile)
            throw std::runtime_error("Only a file on this computer can be written.");
        // The HTML is complete before RenderToPdf starts, so missing show data ends the export
        // before the target file is touched.
        RenderToPdf(BuildHtml(), target);
    } catch (const std::exception& error) {
        throw std::runtime_error("The event log report \"" + target.toStdString() + "\" was not written. "
                                 + error.what());
    }
}

QString ExportManager::Escape(const QString& text)
{
    // The HTML here puts many attributes in single quotes, which toHtmlEscaped leaves as they are,
    // so they are replaced too. That must come second, or the ampersand of &#39; would itself be
    // escaped. Escape a text once only: a second pass turns &amp; into &amp;amp;.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return escaped;
}

QString ExportManager::Escape(const std::string& text)
{
    // Texts of the show's files: no control or direction character reaches
    // the page.
    return Escape(FromUtf8(kit::outside_text::ForScreen(text)));
}

// Fetches the editor anew on each call and never returns null: a missing manager, player or editor
// throws instead. The reference is borrowed, and the caller must not delete it.
CL::Editor& ExportManager::Editor()
{
    if (!showManager_ || !showManager_->GetPlayer())
        throw std::runtime_error("No show is loaded, so there is no event log to report.");
    CL::Editor* editor = showManager_->PauseAndGetEditor();
    if (!editor)
        throw std::runtime_error("The loaded show has no event log to report.");
    return *editor;
}

// Puts the page together in reading order. The null check on the player covers the helpers called
// below, which use it without checking again.
QString ExportManager::BuildHtml()
{
    if (!player_)
        throw std::runtime_error("No show is loaded, so there is no event log to report.");
    // SongTitle reads this map for both the contents and the section headings, so it is filled
    // before either is built. Clearing it first keeps names from an earlier export out of this
    // one.
    songNames_.clear();
    for (const auto& [number, name] : player_->GetSongNamesBySongNumber())
        songNames_[number] = name;

    const QString separator = QLatin1String(kSeparator);
    QString html;
    html += HeadAndStyle();
    html += TitleBlock();
    html += separator;
    html += MetadataTable();
    html += separator;
    // The contents list every song of the event map, in the song list's order.
    std::vector<std::string> songNumbers;
    for (const auto& entry : player_->GetChangeLogPanelEventsForAllSongs())
        songNumbers.push_back(entry.first);
    // SongSections walks the keys of the same player call, and both sides build their anchors with
    // SongAnchor, so the links and the section ids match.
    html += TableOfContents(songNumbers);
    html += separator;
    html += SongSections();
    html += separator;
    html += NetworkSection();
    html += QLatin1String("</body></html>");
    return html;
}

QString ExportManager::HeadAndStyle() const
{
    return QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset='utf-8'><style>"
        "body { font-family: Arial, sans-serif; font-size: 9pt; color: #111; }"
        ".header { width: 100%; margin-bottom: 11pt; }"
        ".header td { border: none; padding: 0; vertical-align: middle; }"
        ".songHeader { font-size: 15pt; margin: 5pt 0 6pt 0; font-weight: 600; margin-bottom: 2pt; }"
        ".meta { color: #555; margin: 0; }"
        ".muted { color: #666; }"
        "table.events { width: 100%; border-collapse: collapse; margin-bottom: 0; }"
        "table.events th, table.events td { border: 1px solid #DDD; padding: 6px 8px; vertical-align: top; }"
        "table.events th { background: #FFFFFF; border-color: #B7D7F0; text-align: left; }"
        ".songHeaderSpacer { height: 1pt; }"
        "table.events tr.rowA td { background: #EEEEEE; }"
        "table.events tr.rowB td { background: #FFFFFF; }"
        "table.events thead tr th { background: #FFFFFF; }"
        "table.metaPlain { width: 100%; border-collapse: collapse; margin: 8pt 0 12pt 0; }"
        // In pixels: the text layout drops point paddings of collapsed cells,
        // which ran each label into its value.
        "table.metaPlain td { border: none; padding: 1px 8px; vertical-align: top; }"
        "table.metaPlain td.k { font-weight: 700; white-space: nowrap; width: 120pt; padding-left: 0; }"
        "table.metaPlain td.v { padding-left: 13px; }"
        ".num { text-align: right; white-space: nowrap; }"
        ".songSpacer { height: 18pt; }"
        "</style></head><body>");
}

QString ExportManager::TitleBlock() const
{
    // The image source is a key, not a path. It has to equal the logo key of BuildIconMap, which
    // supplies the SVG file.
    return QStringLiteral(
               "<table class='header' style='width:100%; border-collapse:collapse; margin:0 0 10pt 0;'><tr>"
               "<td style='white-space:nowrap; vertical-align:middle; padding-right:12pt;'>"
               "<img src='%1' style='height:28pt; width:auto; display:block;'/></td>"
               "<td style='white-space:nowrap; vertical-align:middle; text-align:left;'>"
               "<span style='font-size:22pt; font-weight:700; line-height:1;'>Event Log Summary</span></td>"
               "<td style='width:100%;'></td>"
               "</tr></table>")
        .arg(QLatin1String(kLogoKey));
}

// Needs the current show as well as the editor, and throws when either is missing. A log file that
// does not exist is no failure: its date cell is left blank.
QString ExportManager::MetadataTable()
{
    if (!currentShow_)
        throw std::runtime_error("No show is loaded, so there is no event log to report.");
    const QString customerName = Escape(currentShow_->GetCurrentShowInfo().GetCustomerName());
    const cmn::KIVOVersion version = Editor().GetVersion();
    const QString versionText = Escape(QStringLiteral("%1.%2").arg(version.GetMajor()).arg(version.GetMinor()));
    const QFileInfo logFile(FromUtf8(player_->GetChangelogFilename()));
    const QString logDate = Escape(logFile.exists() ? FormattedDate(logFile.lastModified()) : QString());
    const QString today = Escape(FormattedDate(QDateTime::currentDateTime()));

    // The array order is the row order. The show name is converted to std::string to reach the
    // Escape overload that also filters characters through ForScreen; the QString overload only
    // escapes HTML.
    const std::pair<const char*, QString> items[] = {
        {"Show Name", Escape(showName_.toStdString())},
        {"Customer Name", customerName},
        {"Version", versionText},
        {"Log Date", logDate},
        {"Today's Date", today},
    };
    QString html = QStringLiteral("<table class='metaPlain'>");
    for (const auto& [label, value] : items)
        html += QStringLiteral("<tr><td class='k'>%1</td><td class='v'>%2</td></tr>").arg(QLatin1String(label), value);
    html += QLatin1String("</table>");
    return html;
}

// Used for the link target and the section id alike, so a change here keeps both in step. Song
// number 12 gives song_12.
QString ExportManager::SongAnchor(const std::string& songNumber) const
{
    return QStringLiteral("song_") + Escape(songNumber);
}

// A song with no entry in the name map, or with an empty name, is titled by its number alone:
// "Song 12" instead of "Song 12: Overture".
QString ExportManager::SongTitle(const std::string& songNumber) const
{
    const auto entry = songNames_.find(songNumber);
    const QString name = entry == songNames_.end() ? QString() : Escape(entry->second);
    if (name.isEmpty())
        return QStringLiteral("Song %1").arg(Escape(songNumber));
    // Both texts go in through one arg call, which replaces in a single pass, so a name that
    // contains %1 or %2 is printed as it is.
    return QStringLiteral("Song %1: %2").arg(Escape(songNumber), name);
}

QString ExportManager::TableOfContents(const std::vector<std::string>& songNumbers) const
{
    QString html = QStringLiteral("<div class='songHeader'>Table of Contents</div>");
    html += QLatin1String(kSongHeaderSpacer);
    html += QLatin1String("<table class='metaPlain'>");
    for (const std::string& number : songNumbers)
        html += QStringLiteral("<tr><td class='v'><a href='#%1'>%2</a></td></tr>").arg(SongAnchor(number), SongTitle(number));
    html += QLatin1String("</table>");
    return html;
}

// Merges each song's events and markers into one list, sorts it by position and hands it on as
// finished rows. A song whose merged list is empty still gets its heading and a line saying so.
QString ExportManager::SongSections()
{
    Interface::SongEventMap events = player_->GetChangeLogPanelEventsForAllSongs();
    Interface::SongEventMap markers = player_->GetMarkersForAllSongs();
    QString html;
    for (auto& [songNumber, songEvents] : events) {
        std::vector<EventRow> rows;
        for (const auto& event : songEvents)
            rows.push_back(MakeRow(songNumber, *event));
        // Markers of songs outside the event map are not shown.
        const auto songMarkers = markers.find(songNumber);
        if (songMarkers != markers.end()) {
            for (const auto& marker : songMarkers->second)
                rows.push_back(MakeRow(songNumber, *marker));
        }
        // Orders by start tick, then by end tick. With an event from 480 to 960 and a marker at
        // 480, the marker comes first because its end is 480 too. The sort is stable, so rows
        // equal in both keep their order, events before markers.
        std::stable_sort(rows.begin(), rows.end(), [](const EventRow& a, const EventRow& b) {
            return a.inTick != b.inTick ? a.inTick < b.inTick : a.outTick < b.outTick;
        });
        html += SongSection(songNumber, std::move(rows));
    }
    return html;
}

// The rows arrive sorted, and the number in the first column is simply their place in that order,
// not an identity stored with the event.
QString ExportManager::SongSection(const std::string& songNumber, std::vector<EventRow> rows) const
{
    QString html = QStringLiteral("<div id='%1' class='songHeader'>%2</div>").arg(SongAnchor(songNumber), SongTitle(songNumber));
    html += PlaybackStateBlock(songNumber);
    html += QLatin1String(kSongHeaderSpacer);
    if (rows.empty()) {
        html += QLatin1String("<div class='noEvents'>No events for this song</div>");
        html += QLatin1String(kSongSpacer);
        return html;
    }
    // The Type heading spans two columns, since each row below has one cell for the icon and one
    // for the name. Adding a column means changing the heading and the row template together.
    html += QLatin1String("<table class='events'><thead><tr>"
                          "<th style='width:6%;'>#</th>"
                          "<th colspan='2' style='text-align:center;padding-right: 33px;'>Type</th>"
                          "<th style='width:22%;'>In</th>"
                          "<th style='width:22%;'>Out</th>"
                          "<th style='width:20%;'>Value</th>"
                          "</tr></thead><tbody>");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const EventRow& row = rows[i];
        const QString inCell = PositionCell(row.inText, row.inOffset);
        QString outCell = PositionCell(row.outText, row.outOffset);
        // Point events have equal start and end ticks, so both cells come out the same and the end
        // is left blank. A ranged event that starts and ends at one position is treated alike.
        if (outCell == inCell)
            outCell = QStringLiteral("    ");
        // The seven values are inserted in one pass, so a marker text containing something like %3
        // cannot be taken for a placeholder. That form of arg takes strings, which is why the row
        // number is converted first.
        html += QStringLiteral("<tr class='%1'><td class='num'>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td>"
                               "<td class='num'>%7</td></tr>")
                    .arg(RowClass(i), QString::number(i + 1), QStringLiteral("<img src='%1'>").arg(row.iconKey),
                         QStringLiteral("<b>%1</b>").arg(row.type), inCell, outCell, row.value);
    }
    html += QLatin1String("</tbody></table>");
    html += QLatin1String(kSongSpacer);
    return html;
}

QString ExportManager::PlaybackStateBlock(const std::string& songNumber) const
{
    const char* key = nullptr;
    // Only 0, 1 and 2 have a picture. Any other value returns an empty string, and the section
    // then shows no playback line at all.
    switch (player_->GetAttacca(songNumber)) {
    case 0:
        key = "icon-check";
        break;
    case 1:
        key = "icon-continue";
        break;
    case 2:
        key = "icon-skip";
        break;
    default:
        return QString();
    }
    return QStringLiteral("<table cellspacing='0' cellpadding='0' style='margin:2pt 0 6pt 0;'><tr>"
                          "<td style='font-size:9pt; padding-right:8pt;'>Playback State: </td>"
                          "<td><img src='%1' width='12' height='12'/></td></tr></table>")
        .arg(QLatin1String(key));
}

// The listening port and the table are independent: the port line appears whenever OSC is on, even
// if no networks are defined.
QString ExportManager::NetworkSection()
{
    QString html = QStringLiteral("<div class='songHeader'>Network Paths</div>");
    html += QLatin1String(kSongHeaderSpacer);
    // Nothing listens on the port while OSC is off.
    if (!oscPortText_.isEmpty()) {
        html += QStringLiteral("<div class='meta'><b>Osc Listening Port: %1</b></div>").arg(oscPortText_);
        html += QLatin1String(kSongHeaderSpacer);
    }
    const CL::NetworkPathVectorT networks = Editor().GetNetworks();
    if (networks.empty()) {
        html += QLatin1String("<div class='noEvents'>No networks defined</div>");
        html += QLatin1String(kSongSpacer);
        return html;
    }
    html += QLatin1String("<table class='events'><thead><tr>"
                          "<th style='width: 6%;'>#</th>"
                          "<th style='width: 34%;'>Name</th>"
                          "<th style='width: 12%;'>Mode</th>"
                          "<th style='width: 36%;'>IP Address</th>"
                          "<th style='width: 12%;'>Port</th>"
                          "</tr></thead><tbody>");
    for (std::size_t i = 0; i < networks.size(); ++i) {
        const CL::NetworkPath& network = networks[i];
        html += QStringLiteral("<tr class='%1'><td>%2</td><td><b>%3</b></td><td>%4</td><td>%5</td>"
                               "<td class='num'>%6</td></tr>")
                    .arg(RowClass(i), QString::number(i + 1), Escape(network.Name()),
                         network.IsTcp() ? QStringLiteral("tcp") : QStringLiteral("udp"),
                         Escape(network.IpAddress()), QString::number(network.Port()));
    }
    html += QLatin1String("</tbody></table><div class=\"songSpacer\">&nbsp;</div>");
    return html;
}

// Turns one event or marker into display text plus raw ticks. The ticks stay in the row because
// SongSections sorts by them; the formatted labels would not sort by position.
ExportManager::EventRow ExportManager::MakeRow(const std::string& songNumber, const cmn::KivoEvent& event)
{
    const TypeInfo info = TypeOf(event.code());
    EventRow row;
    row.type = Escape(QString::fromLatin1(info.type));
    row.iconKey = QString::fromLatin1(info.iconKey);
    row.inTick = event.start();
    // The end of a point event is ignored and its start used twice, which later makes SongSection
    // blank the Out cell.
    row.outTick = info.point ? event.start() : event.end();
    PositionOf(songNumber, row.inTick, row.inText, row.inOffset);
    PositionOf(songNumber, row.outTick, row.outText, row.outOffset);
    row.value = ValueText(event);
    return row;
}

// Splits a tick into the label of the bar and beat at or before it and the ticks left over. A beat
// starting at 960 and a tick of 1000 give the label for 960 and an offset of 40.
void ExportManager::PositionOf(const std::string& songNumber, std::uint32_t tick, QString& label, int& offset)
{
    std::uint32_t floor = Editor().GetBarBeatFloorTick(songNumber, tick);
    // The song's end is a position of its own, the bar after the last, as
    // the edit tools and the event list read it.
    const std::uint32_t songEnd = player_->GetSongLength(songNumber);
    // With a song length of 3840 and a last beat at 3360, tick 3840 would read as that beat plus
    // 480. Raising the floor to 3840 gives the position after the last bar with offset 0. A floor
    // already at or past the end is left alone.
    if (tick >= songEnd && floor < songEnd)
        floor = songEnd;
    offset = static_cast<int>(tick - floor);
    label = Escape(player_->GetBarString(songNumber, floor));
    label.remove(QLatin1Char('*'));
}

// Returns HTML, not plain text: the click case includes an image, so SongSection inserts the
// result without escaping it. Free text from the show therefore has to be escaped here, case by
// case.
QString ExportManager::ValueText(const cmn::KivoEvent& event)
{
    switch (event.code()) {
    // Counted as the event list counts them.
    case codes::kVamp:
    case codes::kRepeat:
        return EventValueText(event);
    case codes::kTranspose:
        // A negative number brings its own sign, others get a plus: -2 stays "-2", 3 becomes "+3"
        // and 0 becomes "+0".
        return event.int_value() < 0 ? QString::number(event.int_value())
                                     : QStringLiteral("+%1").arg(event.int_value());
    case codes::kTempoScale:
        return TempoScaleText(event.float_value());
    case codes::kMarker:
        return Escape(event.value());
    case codes::kClick: {
        bool isNumber = false;
        // Surrounding spaces are allowed, so " 4 " counts as 4. An empty or non-numeric text
        // leaves the cell blank.
        const int clicks = FromUtf8(event.value()).trimmed().toInt(&isNumber, 10);
        if (!isNumber)
            return QString();
        // The number as well: the picture's own digits are too small to
        // read at the report's size, and a count no meter offers has none.
        if (!QFile::exists(QStringLiteral(":/images/notehead-%1.svg").arg(clicks)))
            return QString::number(clicks);
        // One arg call fills both places marked %1: 4 gives the key notehead-4 and the digit after
        // the picture. The key matches because BuildIconMap names note heads by their file names
        // without the suffix.
        return QStringLiteral("<img src='notehead-%1' style='height:10pt; width:auto; vertical-align:middle;'/>"
                              " %1")
            .arg(clicks);
    }
    case codes::kCaesura:
        // Target 0 leaves the cell empty, 1 and 2 have labels, and any other number is printed as
        // it is, so 3 shows "3".
        switch (event.VersionTarget()) {
        case 0:
            return QString();
        case 1:
            return QStringLiteral("P|L only");
        case 2:
            return QStringLiteral("M|H only");
        default:
            return QString::number(event.VersionTarget());
        }
    case codes::kOsc: {
        const CL::OscProperties& osc = event.osc_properties();
        // The event stores only a network id, so the name is looked up among the editor's networks
        // and the first match is used. If no network has that id, the message is shown without a
        // destination.
        for (const CL::NetworkPath& network : Editor().GetNetworks()) {
            if (network.NetworkId() == osc.NetworkId())
                return QStringLiteral("Send \"%1\" to \"%2\"").arg(Escape(osc.Message()), Escape(network.Name()));
        }
        return Escape(osc.Message());
    }
    case codes::kSfx:
    case codes::kAmbientSfx:
        return Escape(event.sfx_properties().name());
    default:
        return QString();
    }
}

// Maps the keys used as image sources in the HTML to resource paths. A new icon key in TypeOf or
// PlaybackStateBlock needs an entry here as well, or its picture is not replaced.
QHash<QString, QString> ExportManager::BuildIconMap(const QString& productName)
{
    QHash<QString, QString> map;
    const QString logo = productName == QLatin1String(kSisterProductName) ? QStringLiteral(":/images/mh_icon.svg")
                                                                            : QStringLiteral(":/images/pl_icon.svg");
    // Without the resource the key is left out, and the logo image then goes through the unmapped
    // branch of ReplaceImagesWithSvgObjects.
    if (QFile::exists(logo))
        map.insert(QLatin1String(kLogoKey), logo);
    // Every note head the resources hold, one a click count.
    const QDir noteHeads(QStringLiteral(":/images"), QStringLiteral("notehead-*.svg"));
    // The key is the file name without its suffix: notehead-4.svg is stored as notehead-4, the
    // source that ValueText writes.
    for (const QString& name : noteHeads.entryList(QDir::Files))
        map.insert(QFileInfo(name).completeBaseName(), noteHeads.filePath(name));
    const std::pair<const char*, const char*> icons[] = {
        {"icon-click", ":/images/click_event.svg"},
        {"icon-cut", ":/images/cut_event_black.svg"},
        {"icon-tempo", ":/images/tempo_event.svg"},
        {"icon-transpose", ":/images/transpose_event.svg"},
        {"icon-repeat", ":/images/repeat_event.svg"},
        {"icon-vamp", ":/images/vamp_event.svg"},
        {"icon-marker", ":/images/marker_black.svg"},
        {"icon-fermata", ":/images/fermata_event.svg"},
        {"icon-osc", ":/images/lan_black.svg"},
        {"icon-caesura", ":/images/caesura.svg"},
        {"icon-check", ":/images/check.svg"},
        {"icon-skip", ":/images/x.svg"},
        {"icon-continue", ":/images/down.svg"},
        {"icon-sfx", ":/images/sfx_black.svg"},
        {"icon-ambient-sfx", ":/images/ambient_audio_event_black.svg"},
    };
    for (const auto& [key, path] : icons)
        map.insert(QLatin1String(key), QLatin1String(path));
    return map;
}

// Swaps the document's image characters for inline objects that carry key and size as properties.
// It works in two passes, because inserting text while walking the blocks would disturb the
// iterators.
void ExportManager::ReplaceImagesWithSvgObjects(QTextDocument& document, const QHash<QString, QString>& iconMap)
{
    struct Replacement
    {
        int position;
        int length;
        QTextCharFormat format;
    };
    std::vector<Replacement> replacements;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            const QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QString key = image.name();
            if (!iconMap.contains(key)) {
                qDebug().noquote() << "  -> no SVG mapping for key" << key;
                continue;
            }
            double height = image.height();
            // A missing height falls back by kind of key: 35 for the logo, 12 for icon- keys and
            // 10 for the rest, which are the note heads. Written as a negated test, the condition
            // also catches a value that is not a number.
            if (!(height > 0))
                height = key == QLatin1String(kLogoKey) ? kLogoSize
                    : key.startsWith(QLatin1String("icon-"))  ? kIconSize
                                                               : kNoteHeadSize;
            double width = image.width();
            // Apart from the logo, an image without a width becomes square: a note head with no
            // size at all is 10 by 10.
            if (!(width > 0))
                width = key == QLatin1String(kLogoKey) ? kLogoSize : height;

            QTextCharFormat format;
            format.setObjectType(SvgInlineObject::kObjectType);
            format.setProperty(SvgInlineObject::kKeyProperty, key);
            format.setProperty(SvgInlineObject::kWidthProperty, width);
            format.setProperty(SvgInlineObject::kHeightProperty, height);
            replacements.push_back({fragment.position(), fragment.length(), format});
        }
    }
    // Each image is one character, and so is its replacement: the positions
    // collected above stay valid while the document changes.
    for (const Replacement& replacement : replacements) {
        QTextCursor cursor(&document);
        cursor.setPosition(replacement.position);
        cursor.setPosition(replacement.position + replacement.length, QTextCursor::KeepAnchor);
        // Neighbouring images of the same format can share one fragment, so as many object
        // characters are inserted as the fragment was long. This keeps the document's length
        // unchanged.
        cursor.insertText(QString(replacement.length, QChar::ObjectReplacementCharacter), replacement.format);
    }
}

namespace {

// The first paragraph outside the tables whose lines the pages split.
QTextBlock FirstSplitParagraph(const QTextDocument& document)
{
    const qreal pageHeight = document.pageSize().height();
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextFrame::iterator it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
        const QTextBlock block = it.currentBlock();
        // For a table the iterator stands on a frame and its current block is invalid, so tables
        // are passed over here.
        if (!block.isValid())
            continue;
        // Lays the document out up to the block.
        layout->blockBoundingRect(block);
        const QTextLayout* lines = block.layout();
        // A paragraph of one line has nothing to split.
        if (!lines || lines->lineCount() < 2)
            continue;
        const qreal top = lines->position().y();
        const QTextLine first = lines->lineAt(0);
        const QTextLine last = lines->lineAt(lines->lineCount() - 1);
        const int firstPage = static_cast<int>((top + first.y()) / pageHeight);
        // The 1 taken off keeps a line that ends exactly on the page edge on its own page. With a
        // page height of 842, a top of 800 and two lines of 21, the bottom is 842 and 841 / 842
        // gives page 0; from a top of 810 it is 851, page 1, so the paragraph counts as split.
        const int lastPage = static_cast<int>((top + last.y() + last.height() - 1) / pageHeight);
        if (firstPage != lastPage)
            return block;
    }
    return QTextBlock();
}

} // namespace

// Moves each split paragraph to the top of the next page. Each round marks one more paragraph, so
// the loop ends.
void ExportManager::KeepParagraphsOnOnePage(QTextDocument& document)
{
    // Without a page height there are no pages to keep to, and FirstSplitParagraph would divide by
    // zero.
    if (!(document.pageSize().height() > 0))
        return;
    // A break moves what follows it, so the next split is looked for on a
    // fresh layout; the layout is not to be trusted to mend itself
    // piecewise across page breaks.
    for (QTextBlock block = FirstSplitParagraph(document); block.isValid(); block = FirstSplitParagraph(document)) {
        // This paragraph already starts a page and is still split, so another break cannot help.
        // The search starts at the top each time and would find it again forever, hence the loop
        // stops.
        if (block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            break; // longer than a page
        QTextBlockFormat format;
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        // Merging sets only the page break policy and keeps the margins and alignment the
        // paragraph already has.
        QTextCursor(block).mergeBlockFormat(format);
        document.markContentsDirty(0, document.characterCount());
    }
}

void ExportManager::RenderToPdf(const QString& html, const QString& outputPath) const
{
    QTextDocument document;
    document.setHtml(html);
    const QHash<QString, QString> iconMap = BuildIconMap(productName_);
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    // The layout is the handler's parent and deletes it together with the document. The object
    // type must be the one set on the replacement characters, or they would not be drawn by this
    // handler.
    layout->registerHandler(SvgInlineObject::kObjectType, new SvgInlineObject(iconMap, layout));
    ReplaceImagesWithSvgObjects(document, iconMap);

    // The whole PDF is made in memory first, so a failed write never leaves
    // a half-written report at the destination.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the writer before the buffer is closed and read, so the PDF is
        // finished by then.
        QPdfWriter writer(&pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(kResolutionDpi);
        writer.setPageMargins(QMarginsF(kMarginInches, kMarginInches, kMarginInches, kMarginInches),
                              QPageLayout::Inch);
        // The page size must be set before paragraphs are kept together, since that step measures
        // against it. A document that already has pages is printed with those pages, so the breaks
        // found there hold in the PDF.
        document.setPageSize(writer.pageLayout().fullRectPoints().size());
        KeepParagraphsOnOnePage(document);
        document.print(&writer);
    }
    pdf.close();
    const QByteArray bytes = pdf.data();
    // Checks the file signature before the destination is opened, so an empty or failed rendering
    // leaves an existing report in place.
    if (!bytes.startsWith("%PDF"))
        throw std::runtime_error("The report could not be laid out as a PDF.");

    QSaveFile file(outputPath);
    // The steps run left to right and stop at the first failure, a short write included. QSaveFile
    // replaces the destination only on commit, so a failure before that leaves an older report as
    // it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("The file could not be saved: " + file.errorString().toStdString());
}

} // namespace kivo::qt
