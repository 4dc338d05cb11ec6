/*
 * Exports change logs as PDF reports and checks them as the HTML from BuildHtml and as the text
 * pdftotext reads back from the written file, so that program has to be on the machine. ReportShow
 * writes a show, its change log and the current-show table into a user folder, then hands out
 * exporters over them. Values and VariedReport keep a finished report, so the rows of a table
 * share one export. Later tests cover failed writes, the SVG drawings that replace images, and the
 * main window's path from a request to an exporter or an error dialog.
 */
#include "main_window_fixture.h"

#include "click_counts_fixture.h"

#include "export_manager.h"
#include "dialog_controller.h"
#include "musical_main_controller.h"
#include "qml_engine_setup.h"
#include "show_manager.h"
#include "svg_inline_object.h"

#include "kivo_core/change_log_data.h"
#include "kivo_core/change_log_file.h"
#include "kivo_core/current_show.h"
#include "kivo_core/event_kinds.h"
#include "kivo_player_core/interface.h"
#include "kivo_player_core/show_file.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTest>
#include <QUdpSocket>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QtQml/qqmlextensionplugin.h>

#include <filesystem>
#include <memory>

// The QML modules are linked in as static plugins. Without these references the linker may drop
// them, and the engine of the main window tests could not find their types.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::ExportManager;
using kivo::qt::MusicalMainController;
using kivo::qt::SvgInlineObject;

namespace {

constexpr std::uint32_t kBar = 1920; // 4/4 at 480 ticks a quarter
// Also the unit for the other meters: a 3/4 bar is 3 * 480 = 1440 ticks, a 5/4 bar 2400, and an
// eighth is 240.
constexpr std::uint32_t kBeat = 480;

// The text of a PDF as poppler reads it, or a failure text.
QString PdfText(const QString& path)
{
    // The -layout option keeps the cells of a table row side by side on one line of text, which
    // the row patterns of the tests depend on. The last argument "-" sends the text to standard
    // output instead of a file. Failure texts start with '<', and several tests look at that first
    // character to tell a failed run from a report.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForStarted(10000))
        return QStringLiteral("<pdftotext did not start>");
    if (!process.waitForFinished(60000)) {
        // The killed process is waited for as well, so that the QProcess is not destroyed while
        // its program still runs.
        process.kill();
        process.waitForFinished(5000);
        return QStringLiteral("<pdftotext did not finish>");
    }
    // A crash can leave an exit code that means nothing, so the exit status is tested before the
    // code.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Builds a song at 120 beats a minute whose audio spans it from tick 0 to its end. The length is
// in ticks and is not derived from the meter, so a song that is not in 4/4 has to pass its own:
// the waltz below passes 8 * 3 * 480 = 11520 for eight bars of 3/4.
kivo::player::SongData Song(const std::string& number, const std::string& name,
                            std::vector<kivo::player::MeterPoint> meters = {{0, 4, 4}},
                            std::uint32_t length = 40 * kBar)
{
    kivo::player::SongData song;
    song.number = number;
    song.name = name;
    song.length = length;
    song.audioStartTick = 0;
    song.audioEndTick = length;
    song.tempoMap = {{0, 120.0}};
    song.meterMap = std::move(meters);
    return song;
}

// Ends in a word of its own, "endK", so that the heading's last line is found.
QString LongTitle(int k)
{
    // Both places of %1 take the same number, so k = 7 ends in "Number 7 end7". The test searches
    // for the first words and the last word separately, to see on which page each of them lands.
    return QStringLiteral("A Song Whose Name Runs On And On Past The Width Of One Line Of The Heading "
                          "In The Printed Report Number %1 end%1")
        .arg(k);
}

// One event of the value table. Case k lies alone in bar 2k + 2, so its line
// in the PDF text is found by its bar labels.
struct ValueCase
{
    // The tag names the row in the test output. The type is the text expected in the type column,
    // which can differ from the class name: TempoScale prints as "Scale Tempo".
    const char* tag;
    cmn::KivoEvent event;
    const char* type;
    // What pdftotext reads in the Value column, and the HTML of that cell.
    QString pdfValue;
    QString htmlValue;
};

// Overwrites the stored value text, which lets a case hold what the constructor's number cannot
// express, such as a click whose value is "three<".
cmn::KivoEvent WithValue(cmn::KivoEvent event, const std::string& value)
{
    event.SetValue(value);
    return event;
}

// Sets the version target on a copy of the event. The cases expect target 0 to print nothing, 1
// "P|L only", 2 "M|H only", and 3, which has no name, its bare number.
cmn::KivoEvent WithTarget(cmn::KivoEvent event, std::uint8_t target)
{
    event.SetVersionTarget(target);
    return event;
}

// Bars count from 1 and ticks from 0, so bar 2k + 2 starts after 2k + 1 whole bars: k = 3 gives 7
// * 1920 = 13440, the start of bar 8. The odd bars between the cases keep their In labels apart.
std::uint32_t CaseStart(std::size_t k)
{
    return static_cast<std::uint32_t>(2 * k + 1) * kBar;
}

// The table is built at the first call and then stays the same. The change log, the test rows and
// the song's length are all derived from it, so a case added here is written, exported and checked
// without further edits; its index decides its bar.
const std::vector<ValueCase>& ValueCases()
{
    static const std::vector<ValueCase> cases = [] {
        // The expected cell for a count that has a drawing: the image, named by the count, with
        // the number as text after it. In the PDF just the number can be read back, which is why
        // pdfValue and htmlValue differ for these rows.
        const auto noteHead = [](int clicks) {
            return QStringLiteral("<img src='notehead-%1' style='height:10pt; width:auto; vertical-align:middle;'/> %1")
                .arg(clicks);
        };
        // The events are built with ticks and ids of 0; the loop below places them, and ReportShow
        // gives them their ids. Scale factors print as whole percents, so 1.125 is 112.5% and is
        // expected as 113%.
        std::vector<ValueCase> list = {
            {"tempo 0.95", CL::TempoScale(0, 0, 0, 0.95), "Scale Tempo", "95%", "95%"},
            {"tempo 1.05", CL::TempoScale(0, 0, 0, 1.05), "Scale Tempo", "105%", "105%"},
            {"tempo 1.125", CL::TempoScale(0, 0, 0, 1.125), "Scale Tempo", "113%", "113%"},
            {"tempo 0.5", CL::TempoScale(0, 0, 0, 0.5), "Scale Tempo", "50%", "50%"},
            {"tempo 2.0", CL::TempoScale(0, 0, 0, 2.0), "Scale Tempo", "200%", "200%"},
            {"vamp 0", CL::Vamp(0, 0, 0, 0), "Vamp", "\u221E", "\u221E"},
            {"vamp 3", CL::Vamp(0, 0, 0, 3), "Vamp", "3x", "3x"},
            {"repeat 3", CL::Repeat(0, 0, 0, 3), "Repeat", "3x", "3x"},
            {"transpose 0", CL::Transpose(0, 0, 0, 0), "Transpose", "+0", "+0"},
            {"transpose -3", CL::Transpose(0, 0, 0, -3), "Transpose", "-3", "-3"},
            {"caesura for all", WithTarget(CL::Caesura(0, 0, 0), 0), "Caesura", "", ""},
            {"caesura P|L", WithTarget(CL::Caesura(0, 0, 0), 1), "Caesura", "P|L only", "P|L only"},
            {"caesura M|H", WithTarget(CL::Caesura(0, 0, 0), 2), "Caesura", "M|H only", "M|H only"},
            {"caesura target 3", WithTarget(CL::Caesura(0, 0, 0), 3), "Caesura", "3", "3"},
            // the note head is a drawing; the number after it is text
            {"click 3", CL::Click(0, 0, 0, 3), "Click", "3", noteHead(3)},
            {"click 10, of 5/4", CL::Click(0, 0, 0, 10), "Click", "10", noteHead(10)},
            {"click 64, of 32/4", CL::Click(0, 0, 0, 64), "Click", "64", noteHead(64)},
            {"click 100, offered by no meter", CL::Click(0, 0, 0, 100), "Click", "100", "100"},
            {"click not a number", WithValue(CL::Click(0, 0, 0, 3), "three<"), "Click", "", ""},
            {"osc to a destination", CL::Osc(0, 0, CL::OscProperties("/go", "net-1")), "Osc",
             "Send \"/go\" to \"Desk <A>\"", "Send \"/go\" to \"Desk &lt;A&gt;\""},
            {"osc without a destination", CL::Osc(0, 0, CL::OscProperties("/stop <1>", "")), "Osc", "/stop <1>",
             "/stop &lt;1&gt;"},
            {"sound effect", CL::Sfx(0, 0, CL::SfxProperties("Thunder <1>")), "Sfx", "Thunder <1>",
             "Thunder &lt;1&gt;"},
            {"ambient sound effect", CL::AmbientSfx(0, 0, 0, CL::SfxProperties("Rain & Wind")), "Ambient Sfx",
             "Rain & Wind", "Rain &amp; Wind"},
        };
        // A paired event fills the bar it starts in, a point event ends where it starts. Case 5
        // runs from 11 * 1920 = 21120 to 23040, which prints as 12.1 and 13.1.
        for (std::size_t k = 0; k < list.size(); ++k) {
            cmn::KivoEvent& event = list[k].event;
            event.start(CaseStart(k));
            event.end(event.IsPairedEvent() ? CaseStart(k) + kBar : CaseStart(k));
        }
        return list;
    }();
    return cases;
}

// A show of its own beside the demo: songs 1, 2 and 10, with the edits the
// report's rules are about.
class ReportShow
{
public:
    // The names hold characters that mean something in HTML. Text that went into the report
    // unescaped would be read as markup there and be missing from the PDF.
    static constexpr const char* kShowName = "Report <Show> & Co";
    static constexpr const char* kCustomer = "Customer 'Q' & Sons";
    static constexpr const char* kFolder = "shows/report";

    // longTitles: songs 101 on with names that run over two lines of a
    // heading, enough of them to fill pages; LongTitle(k) names song 100 + k.
    explicit ReportShow(bool withNetworks, int longTitles = 0)
    {
        // The files are written first and the objects that work on them are created last, at the
        // end of this constructor. A change to the show or the log therefore belongs before
        // currentShow_ is set.
        const std::filesystem::path base = std::filesystem::u8path(folder_.UserDataFolder().toStdString());
        const std::filesystem::path showFolder = base / kFolder;
        std::filesystem::create_directories(showFolder);

        kivo::player::ShowData show;
        show.name = kShowName;
        // The value cases' song has room for a case every other bar.
        kivo::player::SongData valueSong = Song("20", "Values");
        // Length and audio end are set together, as Song() made them equal. The last case ends at
        // 2 * size bars, so four bars remain after it: with 23 cases that is bar 46 of 50.
        valueSong.length = valueSong.audioEndTick = static_cast<std::uint32_t>(2 * ValueCases().size() + 4) * kBar;
        // Song 2 has no name and song 10 stands after it, which the contents test uses: sorted as
        // text, "10" would come before "2".
        show.songs = {Song("1", "Overture"), Song("2", ""), Song("10", "Finale"), valueSong,
                      Song("30", "Waltz", {{0, 3, 4}}, 8 * 3 * kBeat)};
        // The numbers start at 101, clear of the songs above. These songs get no entry in the
        // change log.
        for (int k = 1; k <= longTitles; ++k)
            show.songs.push_back(Song(std::to_string(100 + k), LongTitle(k).toStdString()));
        kivo::player::ShowFile::Write((showFolder / kivo::player::ShowFile::fileName).u8string(), show);

        CL::ChangeLogData log;
        log.version = cmn::KIVOVersion(3, 7);
        log.modificationTime = 1'700'000'000;
        // The ids "net-1" and "net-2" are what OSC events refer to. The first path leaves out the
        // last argument and is expected as udp, the second passes 1 and is expected as tcp.
        if (withNetworks)
            log.networks = {CL::NetworkPath("Desk <A>", "net-1", "127.0.0.1", 53000),
                            CL::NetworkPath("Sound & Light", "net-2", "127.0.0.2", 53001, 1)};
        // Song 1 comes first in the report and holds the event types that RowOf is asked for, so
        // its rows are the ones RowOf finds, ahead of the value cases in song 20. An earlier event
        // of the same type added here would change what those checks see.
        CL::SongLog one("1");
        one.Add(CL::Vamp(2 * kBar, 3 * kBar, 1, 0));
        one.Add(CL::Transpose(4 * kBar, 5 * kBar, 2, 0));
        // The target has to be set on a named object before it is added; 2 is expected as "M|H
        // only".
        CL::Caesura caesura(6 * kBar, 3, 0);
        caesura.SetVersionTarget(2);
        one.Add(caesura);
        // No network has the id "net-9", so this event is expected to show its bare message, while
        // the next one, sent to "net-1", names its destination.
        one.Add(CL::Osc(7 * kBar, 4, CL::OscProperties("/go <now> & then", "net-9")));
        one.Add(CL::Osc(8 * kBar, 5, CL::OscProperties("/cue 1", "net-1")));
        one.Add(CL::Marker(9 * kBar, "<b>&", 6));
        // Added ahead of the repeat although it starts later, at bar 15 against bar 12, so the
        // order of adding is not the order of the ticks.
        one.Add(CL::TempoScale(14 * kBar, 15 * kBar, 7, 1.05));
        // 120 ticks after beat 3 of bar 12
        one.Add(CL::Repeat(11 * kBar + 2 * kBeat + 120, 13 * kBar, 8, 2));
        one.Add(CL::Click(30 * kBar, 31 * kBar, 9, 3));
        // to the song's end
        one.Add(CL::Transpose(38 * kBar, 40 * kBar, 10, -2));
        log.songs["1"] = one;
        CL::SongLog waltz("30");
        // In bars of 1440 ticks this runs from 5760 to 11520, bar 5 to the end of bar 8, and
        // prints as 5.1 and 9.1. Bars counted as 4/4 would put its start at 4.1.
        waltz.Add(CL::Repeat(4 * 3 * kBeat, 8 * 3 * kBeat, 1, 2));
        // 100 ticks into the first beat
        waltz.Add(CL::Marker(100, "Upbeat", 2));
        log.songs["30"] = waltz;
        CL::SongLog ten("10");
        ten.Add(CL::Marker(kBar, "Last bow", 1));
        // Songs 2 and 10 get attacca 1 and 2 while the others keep their default, so the report
        // has to show all three playback icons.
        ten.SetAttacca(2);
        log.songs["10"] = ten;
        // This log has an attacca but no events. Song 2 is the one song here that must read "No
        // events for this song" when there are no long titles.
        CL::SongLog two("2");
        two.SetAttacca(1);
        log.songs["2"] = two;
        CL::SongLog values("20");
        std::uint32_t id = 100;
        // The cases share the id 0, so they are numbered from 100 as they go in. The id is set on
        // what Add returns because the table itself is const.
        for (const ValueCase& value : ValueCases())
            values.Add(value.event)->SetEventId(id++);
        log.songs["20"] = values;
        CL::ChangeLogFile::Write(showFolder / "report-3.7.logdata", log);

        kivo::CurrentShow table(base);
        kivo::ShowInfo info;
        info.id = "report";
        info.showName = kShowName;
        info.customerName = kCustomer;
        info.folder = kFolder;
        // The show has to be installed, made current and saved before currentShow_ is created
        // below, since that is a new object which shares just the folder with this table.
        table.InstallShow(info);
        table.SetCurrentShowId(info.id);
        table.Save();

        currentShow_ = std::make_shared<kivo::CurrentShow>(base);
        player_ = factory_.CreatePlayer(QString::fromStdString(showFolder.u8string()), nullptr);
        showManager_ = std::make_shared<kivo::ShowManager>(player_);
    }

    // The player is shut down through the show manager while the manager, the player, the factory
    // and the folder still exist; the members are released after this body, in reverse order of
    // their declaration.
    ~ReportShow()
    {
        if (showManager_)
            showManager_->ShutdownPlayer();
    }

    // The exporter shares the show, the manager and the player with this fixture. It should go
    // before the ReportShow does, whose destructor shuts the player down. BuildHtml works with an
    // empty destination; ExportReport needs a local file.
    std::unique_ptr<ExportManager> Exporter(const QUrl& destination, int oscPort = 9100,
                                            const QString& productName = QStringLiteral("Pel|lora"),
                                            bool oscEnabled = true) const
    {
        return std::make_unique<ExportManager>(currentShow_, showManager_, player_,
                                               kivo::osc::OscSettings(oscEnabled, oscPort),
                                               QString::fromUtf8(kShowName), destination, productName);
    }

    // Joins the name to the user data folder without creating anything. An empty name stands for
    // the folder itself.
    QString TempPath(const QString& name) const { return QDir(folder_.UserDataFolder()).filePath(name); }

private:
    // Declared first, so that it is built before and destroyed after the members that work on its
    // files.
    fixture::UserFolder folder_;
    fixture::QuietPlayerFactory factory_;
    std::shared_ptr<kivo::CurrentShow> currentShow_;
    std::shared_ptr<Interface> player_;
    std::shared_ptr<kivo::ShowManager> showManager_;
};

// True when the renderer can read the file as SVG. It is used for resource paths, and a path that
// does not exist gives false.
bool QSvgRendererValid(const QString& path)
{
    return QSvgRenderer(path).isValid();
}

// The section of one song in the report's HTML.
QString SectionOf(const QString& html, const QString& songNumber)
{
    // The quote and the blank after the number keep song 1 from matching song 10. The links in the
    // contents read href='#song_1' and so cannot match either.
    const int start = html.indexOf(QStringLiteral("<div id='song_%1' ").arg(songNumber));
    if (start < 0)
        return QString();
    // A section runs to the next song's heading. The last song has none after it and runs to the
    // network heading instead; without that limit its section would take in the network table. An
    // unknown song gives an empty string.
    int end = html.indexOf(QLatin1String("<div id='song_"), start + 1);
    if (end < 0)
        end = html.indexOf(QLatin1String("Network Paths"), start);
    return html.mid(start, end - start);
}

// The row of the events table whose type cell names the type.
QString RowOf(const QString& html, const QString& type)
{
    // The lookahead stops the match at the first </tr>, so that it cannot begin in one row and
    // find the type in a later one. The type has to fill the <b> element, so "Sfx" does not match
    // "Ambient Sfx". The first such row of the report is returned, or an empty string.
    const QRegularExpression row(QStringLiteral("<tr class='row[AB]'>(?:(?!</tr>).)*<b>%1</b>(?:(?!</tr>).)*</tr>")
                                     .arg(QRegularExpression::escape(type)));
    return row.match(html).captured(0);
}

} // namespace

class TestExportManager : public QObject
{
    Q_OBJECT

    struct ValueReport
    {
        QString html;
        QString pdfText;
    };

    // The fixture show's report, made once for the value table.
    const ValueReport& Values()
    {
        // Built at the first use, by whichever row runs first, and kept for the life of the test
        // object. The rows may therefore run alone or in any order.
        if (!values_) {
            ReportShow show(true);
            const QString path = show.TempPath(QStringLiteral("values.pdf"));
            auto exporter = show.Exporter(QUrl::fromLocalFile(path));
            ValueReport report;
            // Both forms come from one exporter over the same log, so a difference between them
            // arises on the way from the HTML to the PDF. The PDF has to be read before the end of
            // this block, while the ReportShow still holds its folder.
            report.html = exporter->BuildHtml();
            exporter->ExportReport();
            report.pdfText = PdfText(path);
            values_ = std::make_unique<ValueReport>(report);
        }
        return *values_;
    }

    std::unique_ptr<ValueReport> values_;

    // The varied show's report, with edits in its meters added to its change
    // log, made once for the table of positions.
    const QString& VariedReport()
    {
        // An empty string means not made yet. A failure text from PdfText is not empty, so a
        // failed run is kept too and shows up in each row instead of being tried again.
        if (variedReport_.isEmpty()) {
            using Varied = kivo::demo::VariedShowWriter;
            fixture::UserFolder folder;
            folder.Install(fixture::FixtureShow::Varied);
            const std::filesystem::path logPath = std::filesystem::u8path(folder.ChangeLogPath().toStdString());
            // The show's own log is read, extended and written back, and this has to be done
            // before the player is created on the folder. The ids are picked by hand to go with
            // the events already in it.
            CL::ChangeLogData log = CL::ChangeLogFile::Read(logPath).data;
            // A 5/4 bar has 2400 ticks, so this is 13920, five whole bars and four beats, and
            // prints as 6.5. A report that stopped at four beats a bar could not give this label.
            log.songs[Varied::fiveFour].Add(CL::Marker(5 * 2400 + 4 * 480, "Fifth beat", 5));
            // where the click is in eighths
            log.songs[Varied::fiveFour].Add(CL::Marker(7 * 2400 + 4 * 480, "Last beat", 6));
            log.songs[Varied::fiveFour].Add(CL::Cut(6 * 2400, 8 * 2400, 7, 0)); // to the song's end
            // In 7/8 the beat is an eighth of 240 ticks and the bar has 1680. The start 1680 + 6 *
            // 240 = 3120 is beat 7 of bar 2, and the end 5040 is 4.1.
            log.songs[Varied::sevenEight].Add(CL::Cut(1680 + 6 * 240, 3 * 1680, 1, 0));
            // From 11520 to 16320 in 4/4, which prints as 7.1 and 9.3: eight whole bars and two
            // beats lie before the end.
            log.songs[Varied::changes].Add(CL::Transpose(6 * kBar, 8 * kBar + 2 * kBeat, 1, 2));
            log.songs[Varied::tenMinutes].Add(CL::Repeat(249 * kBar + 2 * kBeat, 251 * kBar, 2, 2));
            CL::ChangeLogFile::Write(logPath, log);

            fixture::QuietPlayerFactory factory;
            const auto currentShow = std::make_shared<kivo::CurrentShow>(
                std::filesystem::u8path(folder.UserDataFolder().toStdString()));
            std::shared_ptr<Interface> player = factory.CreatePlayer(folder.ShowFolder(), nullptr);
            const auto showManager = std::make_shared<kivo::ShowManager>(player);
            const QString path = QDir(folder.UserDataFolder()).filePath(QStringLiteral("varied.pdf"));
            // The exporter is a temporary and is gone at the end of this statement, before the
            // player is shut down.
            ExportManager(currentShow, showManager, player, kivo::osc::OscSettings(true, 9100),
                          QString::fromUtf8(Varied::showName), QUrl::fromLocalFile(path), QStringLiteral("Pellora"))
                .ExportReport();
            showManager->ShutdownPlayer();
            variedReport_ = PdfText(path);
            const QString outputDir = qEnvironmentVariable("KIVO_TEST_OUTPUT_DIR");
            if (!outputDir.isEmpty() && QDir().mkpath(outputDir)) {
                // QFile::copy does not overwrite, so the copy of an earlier run has to go first.
                // Without the environment variable no copy is made.
                QFile::remove(QDir(outputDir).filePath(QStringLiteral("varied_show_report.pdf")));
                QFile::copy(path, QDir(outputDir).filePath(QStringLiteral("varied_show_report.pdf")));
            }
        }
        return variedReport_;
    }

    QString variedReport_;

private slots:
    void report_html_follows_the_rules()
    {
        // Looks at the HTML alone, so no destination is needed and no PDF is written. Where the
        // order of parts matters, positions from indexOf are compared.
        ReportShow show(true);
        const QString html = show.Exporter(QUrl())->BuildHtml();

        // title and metadata, show texts escaped
        QVERIFY(html.startsWith(QLatin1String("<!DOCTYPE html><html><head><meta charset='utf-8'><style>")));
        QVERIFY(html.contains(QLatin1String("<img src='kivo-logo' style='height:28pt; width:auto; display:block;'/>")));
        QVERIFY(html.contains(QLatin1String(">Event Log Summary</span>")));
        QVERIFY(html.contains(QLatin1String("<td class='k'>Show Name</td><td class='v'>Report &lt;Show&gt; &amp; Co</td>")));
        QVERIFY(html.contains(
            QLatin1String("<td class='k'>Customer Name</td><td class='v'>Customer &#39;Q&#39; &amp; Sons</td>")));
        QVERIFY(html.contains(QLatin1String("<td class='k'>Version</td><td class='v'>3.7</td>")));
        QVERIFY(html.endsWith(QLatin1String("</body></html>")));
        QCOMPARE(html.count(QLatin1String("<p class='meta'>") + QString(52, QLatin1Char('_')) + QLatin1String("<br/></p>")),
                 4);

        // contents in the song list's order (2 before 10), songs without a
        // name named by their number
        const int toc1 = html.indexOf(QLatin1String("<a href='#song_1'>Song 1: Overture</a>"));
        const int toc10 = html.indexOf(QLatin1String("<a href='#song_10'>Song 10: Finale</a>"));
        const int toc2 = html.indexOf(QLatin1String("<a href='#song_2'>Song 2</a>"));
        QVERIFY(toc1 >= 0 && toc1 < toc2 && toc2 < toc10);

        // a song with nothing in it
        const int section2 = html.indexOf(QLatin1String("<div id='song_2' class='songHeader'>Song 2</div>"));
        QVERIFY(section2 > toc10);
        // The search starts at song 2's heading, and the count below allows a single hit in the
        // report, so the text has to stand under that song and no other.
        QVERIFY(html.indexOf(QLatin1String("No events for this song"), section2) > section2);
        QCOMPARE(html.count(QLatin1String("No events for this song")), 1);

        // playback states by attacca
        QVERIFY(html.contains(QLatin1String("<img src='icon-check' width='12' height='12'/>")));
        QVERIFY(html.contains(QLatin1String("<img src='icon-continue' width='12' height='12'/>")));
        QVERIFY(html.contains(QLatin1String("<img src='icon-skip' width='12' height='12'/>")));

        // values
        QVERIFY(RowOf(html, "Vamp").contains(QStringLiteral("<td class='num'>\u221E</td>")));
        QVERIFY(RowOf(html, "Transpose").contains(QLatin1String("<td class='num'>+0</td>")));
        QVERIFY(RowOf(html, "Caesura").contains(QLatin1String("<td class='num'>M|H only</td>")));
        QVERIFY(RowOf(html, "Scale Tempo").contains(QLatin1String("<td class='num'>105%</td>")));
        QVERIFY(RowOf(html, "Click").contains(QLatin1String("<img src='notehead-3' ")));
        // Checked against the whole report because RowOf would give just the first of the two OSC
        // rows.
        QVERIFY(html.contains(QLatin1String("<td class='num'>/go &lt;now&gt; &amp; then</td>")));
        QVERIFY(html.contains(QLatin1String("<td class='num'>Send \"/cue 1\" to \"Desk &lt;A&gt;\"</td>")));

        // a marker: its text escaped, its position in the In cell and four
        // blanks in the Out cell
        const QString marker = RowOf(html, "Marker");
        QVERIFY2(marker.contains(QLatin1String("<td>10.1</td><td>    </td><td class='num'>&lt;b&gt;&amp;</td>")),
                 qPrintable(marker));
        QVERIFY(!html.contains(QLatin1String("<b>&")));

        // an event 120 ticks past beat 3 of bar 12
        QVERIFY2(RowOf(html, "Repeat").contains(QLatin1String("<td>12.3<span class='muted'>|120</span></td><td>14.1</td>")),
                 qPrintable(RowOf(html, "Repeat")));

        // rows run by start tick, numbered from 1 in alternating classes
        const int vamp = html.indexOf(QLatin1String("<b>Vamp</b>"));
        const int transpose = html.indexOf(QLatin1String("<b>Transpose</b>"));
        const int markerAt = html.indexOf(QLatin1String("<b>Marker</b>"));
        const int repeat = html.indexOf(QLatin1String("<b>Repeat</b>"));
        QVERIFY(vamp < transpose && transpose < markerAt && markerAt < repeat);
        QVERIFY(html.contains(QLatin1String("<tr class='rowA'><td class='num'>1</td><td><img src='icon-vamp'></td>")));
        QVERIFY(html.contains(QLatin1String("<tr class='rowB'><td class='num'>2</td><td><img src='icon-transpose'></td>")));

        // networks
        QVERIFY(html.contains(QLatin1String("<div class='meta'><b>Osc Listening Port: 9100</b></div>")));
        QVERIFY(html.contains(QLatin1String("<tr class='rowA'><td>1</td><td><b>Desk &lt;A&gt;</b></td><td>udp</td>"
                                            "<td>127.0.0.1</td><td class='num'>53000</td></tr>")));
        QVERIFY(html.contains(QLatin1String("<tr class='rowB'><td>2</td><td><b>Sound &amp; Light</b></td><td>tcp</td>"
                                            "<td>127.0.0.2</td><td class='num'>53001</td></tr>")));
        QVERIFY(!html.contains(QLatin1String("No networks defined")));
    }

    void show_without_networks()
    {
        // The same log without its network paths, so that "net-1" leads nowhere and the OSC events
        // have to fall back to their message. The port differs from Exporter's default to show
        // that the number comes from the settings.
        ReportShow show(false);
        const QString html = show.Exporter(QUrl(), 55037)->BuildHtml();
        const int port = html.indexOf(QLatin1String("Osc Listening Port: 55037"));
        QVERIFY(port > 0);
        QVERIFY(html.indexOf(QLatin1String("<div class='noEvents'>No networks defined</div>"), port) > port);
        // with no destination the OSC events show their bare message
        QVERIFY(html.contains(QLatin1String("<td class='num'>/cue 1</td>")));

        // with OSC off nothing listens on the port
        const QString off = show.Exporter(QUrl(), 55037, QStringLiteral("Pel|lora"), false)->BuildHtml();
        QVERIFY(!off.contains(QLatin1String("Osc Listening Port")));
        // With OSC off just the port line goes; the heading and the note about missing networks
        // stay.
        QVERIFY(off.contains(QLatin1String("<div class='songHeader'>Network Paths</div>")));
        QVERIFY(off.contains(QLatin1String("<div class='noEvents'>No networks defined</div>")));
    }

    void report_pdf_reads_back()
    {
        ReportShow show(true);
        const QString path = show.TempPath(QStringLiteral("report.pdf"));
        show.Exporter(QUrl::fromLocalFile(path))->ExportReport();

        // kept for a look at the layout
        const QString outputDir = qEnvironmentVariable("KIVO_TEST_OUTPUT_DIR");
        if (!outputDir.isEmpty() && QDir().mkpath(outputDir)) {
            QFile::remove(QDir(outputDir).filePath(QStringLiteral("event_log_report.pdf")));
            QFile::copy(path, QDir(outputDir).filePath(QStringLiteral("event_log_report.pdf")));
        }

        const QString text = PdfText(path);
        QVERIFY2(text.contains(QLatin1String("Event Log Summary")), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("Report <Show> & Co")));
        QVERIFY(text.contains(QLatin1String("Customer 'Q' & Sons")));
        QVERIFY(text.contains(QLatin1String("Song 1: Overture")));
        QVERIFY(text.contains(QLatin1String("Song 10: Finale")));
        QVERIFY(text.contains(QLatin1String("No events for this song")));
        // In the PDF the marker's text appears as it was typed, with its "<b>&" unescaped. The
        // four blanks of the Out cell leave nothing to read between the position and the text.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Marker\\s+10\\.1\\s+<b>&"))));
        QVERIFY(text.contains(QLatin1String("Osc Listening Port: 9100")));
        QVERIFY(text.contains(QLatin1String("Desk <A>")));

        // each label of the metadata stands apart from its value
        const QString date = QStringLiteral("\\d\\d-\\d\\d-\\d{4} ");
        const std::pair<QString, QString> items[] = {
            {QStringLiteral("Show Name"), QRegularExpression::escape(QStringLiteral("Report <Show> & Co"))},
            {QStringLiteral("Customer Name"), QRegularExpression::escape(QStringLiteral("Customer 'Q' & Sons"))},
            {QStringLiteral("Version"), QStringLiteral("3\\.7")},
            {QStringLiteral("Log Date"), date},
            {QStringLiteral("Today's Date"), date},
        };
        for (const auto& [label, value] : items) {
            // In the -layout text a gap of two or more blanks shows that the value stands in a
            // column of its own. A single blank would mean that label and value run together.
            const QRegularExpression row(QStringLiteral("^\\s*") + QRegularExpression::escape(label) + QStringLiteral(" {2,}")
                                             + value,
                                         QRegularExpression::MultilineOption);
            QVERIFY2(text.contains(row), qPrintable(label + QLatin1Char('\n') + text.left(600)));
        }
    }

    // Each value rule, in the HTML and as the PDF reads back.
    void report_values_data()
    {
        QTest::addColumn<int>("index");
        // A row carries the index alone. The test looks the case up again in the same static
        // table, and the index also gives the bar labels.
        for (std::size_t k = 0; k < ValueCases().size(); ++k)
            QTest::newRow(ValueCases()[k].tag) << static_cast<int>(k);
    }

    void report_values()
    {
        QFETCH(int, index);
        const ValueCase& value = ValueCases()[static_cast<std::size_t>(index)];
        const ValueReport& report = Values();
        // A failure text would let the patterns below fail with a misleading message, so it is
        // reported first.
        QVERIFY2(!report.pdfText.startsWith(QLatin1Char('<')), qPrintable(report.pdfText));

        // in and out labels of the case's bar; a point event has no out
        const QString in = QStringLiteral("%1.1").arg(2 * index + 2);
        const QString out = QStringLiteral("%1.1").arg(2 * index + 3);
        const bool paired = value.event.IsPairedEvent();
        QString line = QRegularExpression::escape(QLatin1String(value.type)) + QStringLiteral("\\s+")
            + QRegularExpression::escape(in);
        if (paired)
            line += QStringLiteral("\\s+") + QRegularExpression::escape(out);
        if (!value.pdfValue.isEmpty())
            line += QStringLiteral("\\s+") + QRegularExpression::escape(value.pdfValue);
        // Nothing but blanks may follow to the end of the line. For a case with an empty value
        // this is the check that the cell printed nothing.
        line += QStringLiteral("[ \\t]*$");
        const QRegularExpression pattern(line, QRegularExpression::MultilineOption);
        QVERIFY2(report.pdfText.contains(pattern), qPrintable(line + QLatin1Char('\n') + report.pdfText));

        // The three cells are compared as one piece up to the end of the row. A point event has
        // four blanks in its Out cell.
        const QString cells = QStringLiteral("<td>%1</td><td>%2</td><td class='num'>%3</td></tr>")
                                  .arg(in, paired ? out : QStringLiteral("    "), value.htmlValue);
        QVERIFY2(report.html.contains(cells), qPrintable(cells));
    }

    // In and out cells as the edit tools read the positions: the song's end
    // is the first beat of the bar after the last.
    void report_positions_data()
    {
        QTest::addColumn<QString>("song");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("cells");
        QTest::addColumn<QString>("pdfLine");
        QTest::newRow("to the end of a 4/4 song")
            << "1" << "Transpose" << "<td>39.1</td><td>41.1</td>" << "Transpose\\s+39\\.1\\s+41\\.1\\s+-2\\s*$";
        QTest::newRow("to the end of a 3/4 song")
            << "30" << "Repeat" << "<td>5.1</td><td>9.1</td>" << "Repeat\\s+5\\.1\\s+9\\.1\\s+2x\\s*$";
        QTest::newRow("past the song's first beat at tick 0")
            << "30" << "Marker" << "<td>1.1<span class='muted'>|100</span></td><td>    </td>"
            << "Marker\\s+1\\.1\\|100\\s+Upbeat\\s*$";
    }

    void report_positions()
    {
        QFETCH(QString, song);
        QFETCH(QString, type);
        QFETCH(QString, cells);
        QFETCH(QString, pdfLine);
        const ValueReport& report = Values();
        // Types such as Repeat occur in several songs, so the HTML is cut down to the song first.
        // The PDF text is searched as a whole, and there the pair of positions has to single out
        // the row.
        const QString section = SectionOf(report.html, song);
        const QString row = QStringLiteral("<b>%1</b></td>%2").arg(type, cells);
        QVERIFY2(section.contains(row), qPrintable(row));
        QVERIFY2(report.pdfText.contains(QRegularExpression(pdfLine, QRegularExpression::MultilineOption)),
                 qPrintable(report.pdfText));
    }

    // A song's heading that runs over two lines stays on one page: the
    // page that holds its start holds its end.
    void long_headings_stay_on_one_page()
    {
        // Enough headings of two lines that some fall near the foot of a page. With fewer the test
        // could pass without a break close to a heading.
        constexpr int kSongs = 60;
        ReportShow show(false, kSongs);
        const QString path = show.TempPath(QStringLiteral("long.pdf"));
        show.Exporter(QUrl::fromLocalFile(path))->ExportReport();
        // kept for a look at the page breaks
        const QString outputDir = qEnvironmentVariable("KIVO_TEST_OUTPUT_DIR");
        if (!outputDir.isEmpty() && QDir().mkpath(outputDir)) {
            QFile::remove(QDir(outputDir).filePath(QStringLiteral("long_titles_report.pdf")));
            QFile::copy(path, QDir(outputDir).filePath(QStringLiteral("long_titles_report.pdf")));
        }
        const QString text = PdfText(path);
        QVERIFY2(!text.startsWith(QLatin1Char('<')), qPrintable(text));
        // the song sections, after the contents: from the second "Song 1"
        const QString first = QStringLiteral("Song 1: Overture");
        // Each title also stands in the contents, which would count it twice. If the second "Song
        // 1" is missing the result is -1 and the next check fails.
        const qsizetype sections = text.indexOf(first, text.indexOf(first) + 1);
        QVERIFY2(sections > 0, qPrintable(text));
        // pdftotext ends a page with a form feed. The cut starts at the sections, so the page
        // numbers in the failure messages count from there and not from the front of the PDF.
        const QStringList pages = text.mid(sections).split(QLatin1Char('\f'));
        QVERIFY(pages.size() > 3);
        for (int k = 1; k <= kSongs; ++k) {
            const QRegularExpression start(QStringLiteral("Song %1: A Song Whose").arg(100 + k));
            // The word boundaries keep "end1" from matching "end10" to "end19".
            const QRegularExpression end(QStringLiteral("\\bend%1\\b").arg(k));
            int headings = 0;
            for (int page = 0; page < pages.size(); ++page) {
                const qsizetype starts = pages[page].count(start);
                // A heading split by a page break has its start on one page and its end on the
                // next, so the counts are 1 and 0 on the first of them and the check fails there.
                QVERIFY2(starts == pages[page].count(end),
                         qPrintable(QStringLiteral("song %1 on page %2:\n%3").arg(100 + k).arg(page + 1).arg(pages[page])));
                headings += static_cast<int>(starts);
            }
            // Equal counts would also hold if a heading were missing from the report, 0 against 0.
            // The total makes sure that it was there once.
            QVERIFY2(headings == 1, qPrintable(QStringLiteral("song %1: %2 headings").arg(100 + k).arg(headings)));
        }
    }

    // Positions in the varied show's meters as the PDF reads back: bar and
    // beat past the fourth, the pick-up, the song's end; and its titles.
    void varied_show_report_positions_data()
    {
        QTest::addColumn<QString>("line");
        // The bar of the pick-up comes before bar 1 and is labelled 0.
        QTest::newRow("6/8: the pick-up's first eighth") << "Marker\\s+0\\.5\\s+Pick-up";
        QTest::newRow("5/4: a vamp over bars 3 and 4") << "Vamp\\s+3\\.1\\s+5\\.1";
        QTest::newRow("5/4: the fifth beat") << "Marker\\s+6\\.5\\s+Fifth beat";
        QTest::newRow("5/4: the fifth beat where the click is in eighths") << "Marker\\s+8\\.5\\s+Last beat";
        QTest::newRow("5/4: the click in eighths") << "Click\\s+7\\.1\\s+9\\.1";
        // The end of the pattern allows no value after the positions. The tick 8 * 2400 is the
        // song's end and reads as beat 1 of the bar after it.
        QTest::newRow("5/4: a cut to the song's end") << "Cut\\s+7\\.1\\s+9\\.1\\s*$";
        QTest::newRow("7/8: the seventh eighth") << "Cut\\s+2\\.7\\s+4\\.1\\s*$";
        QTest::newRow("4/4: across the tempo and key change") << "Transpose\\s+7\\.1\\s+9\\.3\\s+\\+2";
        QTest::newRow("bar 250 of ten minutes") << "Repeat\\s+250\\.3\\s+252\\.1\\s+2";
        QTest::newRow("non-Latin marker") << "Marker\\s+1\\.1\\s+Начало";
        QTest::newRow("long title") << "Song 5: The Day the Understudy Went On";
        // The machine may lack a font for the Japanese part.
        QTest::newRow("non-Latin title") << "Song 6: Песня ветра .*Τραγούδι του ανέμου";
        QTest::newRow("the fortieth song") << "Song 40: Scene 40";
        // Sorted as text, "10" would come before "9"; here song 9 has to be followed by song 10.
        QTest::newRow("contents in the show's order") << "Song 9: Scene 9\\s+Song 10: Scene 10";
    }

    void varied_show_report_positions()
    {
        QFETCH(QString, line);
        const QString& text = VariedReport();
        QVERIFY2(!text.startsWith(QLatin1Char('<')), qPrintable(text));
        const QRegularExpression pattern(line, QRegularExpression::MultilineOption);
        QVERIFY2(text.contains(pattern), qPrintable(line + QLatin1Char('\n') + text.left(4000)));
    }

    void failed_write_leaves_no_file_and_throws_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing folder") << QStringLiteral("no/such/folder/report.pdf");
        QTest::newRow("a folder in the way") << QStringLiteral("taken");
    }

    void failed_write_leaves_no_file_and_throws()
    {
        QFETCH(QString, relative);
        ReportShow show(true);
        // Made for both rows: it is the folder in the way for one and does no harm to the other.
        // It has to exist before the listing is taken, or the comparison at the end would see it
        // as new.
        QDir().mkpath(show.TempPath(QStringLiteral("taken")));
        const QString path = show.TempPath(relative);
        const QStringList before = QDir(show.TempPath(QString())).entryList(QDir::AllEntries | QDir::Hidden);

        QVERIFY_THROWS_EXCEPTION(std::runtime_error, show.Exporter(QUrl::fromLocalFile(path))->ExportReport());
        // The path may exist as the folder "taken", so the test asks for a file and not for mere
        // existence.
        QVERIFY(!QFileInfo(path).isFile());
        // Names are listed with hidden entries, so a temporary file left beside the target would
        // show up. The listing covers the top level of the user folder and not what lies below it.
        QCOMPARE(QDir(show.TempPath(QString())).entryList(QDir::AllEntries | QDir::Hidden), before);
    }

    void export_replaces_an_existing_file()
    {
        ReportShow show(true);
        const QString path = show.TempPath(QStringLiteral("old.pdf"));
        {
            // The inner block closes the file before the export. An open file could hold its bytes
            // back or, on some systems, block the replacement.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("not a report");
        }
        show.Exporter(QUrl::fromLocalFile(path))->ExportReport();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The first five bytes of a PDF file. The old text would give "not a" here.
        QVERIFY(file.read(5) == "%PDF-");
    }

    void non_local_destination_throws()
    {
        ReportShow show(true);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 show.Exporter(QUrl(QStringLiteral("http://127.0.0.1/report.pdf")))->ExportReport());
    }

    void without_a_show_nothing_is_written()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        // Built without a show, a manager or a player. This has to end in an exception, not a
        // crash, and leave no file at the path.
        ExportManager exporter(nullptr, nullptr, nullptr, kivo::osc::OscSettings(), QString(),
                               QUrl::fromLocalFile(path), QStringLiteral("Pel|lora"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, exporter.ExportReport());
        QVERIFY(!QFileInfo::exists(path));
    }

    void icon_map_holds_existing_resources()
    {
        const QHash<QString, QString> map = ExportManager::BuildIconMap(QStringLiteral("Pel|lora"));
        QCOMPARE(map.value(QStringLiteral("kivo-logo")), QStringLiteral(":/images/pl_icon.svg"));
        QCOMPARE(ExportManager::BuildIconMap(QStringLiteral("Morven|hall")).value(QStringLiteral("kivo-logo")),
                 QStringLiteral(":/images/mh_icon.svg"));
        // a note head for every count the player offers, whatever the meter
        for (int n : fixture::OfferedClickCounts())
            QVERIFY2(map.value(QStringLiteral("notehead-%1").arg(n)) == QStringLiteral(":/images/notehead-%1.svg").arg(n),
                     qPrintable(QString::number(n)));
        // Counts with no drawing. The value table relies on this for 100, which it expects as a
        // bare number.
        for (int n : {0, 33, 65, 100})
            QVERIFY(!map.contains(QStringLiteral("notehead-%1").arg(n)));
        QCOMPARE(map.value(QStringLiteral("icon-skip")), QStringLiteral(":/images/x.svg"));
        QCOMPARE(map.value(QStringLiteral("icon-osc")), QStringLiteral(":/images/lan_black.svg"));
        for (const char* key : {"icon-sfx", "icon-ambient-sfx"})
            QVERIFY2(QFile::exists(map.value(QLatin1String(key))), key);
        // every mapped resource that exists is a drawing the renderer reads
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (QFile::exists(it.value()))
                QVERIFY2(QSvgRendererValid(it.value()), qPrintable(it.value()));
        }
    }

    void images_become_svg_objects_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<bool>("mapped");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        // Sizes expected where the HTML gives none: 12 for icons, 35 for the logo and 10 for note
        // heads. A height alone sets the width too, so height='8' becomes 8 by 8.
        QTest::newRow("icon without size") << QStringLiteral("icon-cut") << QString() << true << 12.0 << 12.0;
        QTest::newRow("icon with size") << QStringLiteral("icon-check") << QStringLiteral(" width='12' height='14'")
                                        << true << 12.0 << 14.0;
        QTest::newRow("logo without size") << QStringLiteral("kivo-logo") << QString() << true << 35.0 << 35.0;
        QTest::newRow("note head without size") << QStringLiteral("notehead-4") << QString() << true << 10.0 << 10.0;
        QTest::newRow("note head with a height") << QStringLiteral("notehead-4") << QStringLiteral(" height='8'")
                                                 << true << 8.0 << 8.0;
        QTest::newRow("note head the map lacks") << QStringLiteral("notehead-5") << QString() << false << 0.0 << 0.0;
        QTest::newRow("logo without resource") << QStringLiteral("kivo-logo") << QString() << false << 0.0 << 0.0;
        QTest::newRow("event of no known kind") << QString() << QString() << false << 0.0 << 0.0;
    }

    void images_become_svg_objects()
    {
        QFETCH(QString, key);
        QFETCH(QString, attributes);
        QFETCH(bool, mapped);
        QFETCH(double, width);
        QFETCH(double, height);
        QHash<QString, QString> map{{QStringLiteral("icon-cut"), QStringLiteral(":/images/cut_event_black.svg")},
                                    {QStringLiteral("icon-check"), QStringLiteral(":/images/check.svg")},
                                    {QStringLiteral("notehead-4"), QStringLiteral(":/images/notehead-4.svg")}};
        // The logo is tested both with and without its mapping, so its entry depends on the row;
        // the other keys are either fixed in the map or absent from it.
        if (mapped)
            map.insert(QStringLiteral("kivo-logo"), QStringLiteral(":/images/pl_icon.svg"));
        QTextDocument document;
        document.setHtml(QStringLiteral("<p>before <img src='%1'%2> after</p>").arg(key, attributes));
        // Besides hiding the message, this makes the test fail if it does not come, so the debug
        // line is part of what is expected. It has to be announced before the call.
        if (!mapped)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^  -> no SVG mapping for key")));
        ExportManager::ReplaceImagesWithSvgObjects(document, map);

        // The replacement changes the format of the image's character and not the text around it:
        // one object character stays between "before" and "after".
        QCOMPARE(document.toPlainText(), QStringLiteral("before ") + QChar(QChar::ObjectReplacementCharacter)
                                             + QStringLiteral(" after"));
        QTextCharFormat found;
        // A character with a format of its own forms its own fragment, so the image can be picked
        // out by its text in the first block.
        for (auto it = document.begin().begin(); !it.atEnd(); ++it) {
            if (it.fragment().text() == QString(QChar(QChar::ObjectReplacementCharacter)))
                found = it.fragment().charFormat();
        }
        // A key without a mapping leaves the image as it was, name included.
        if (!mapped) {
            QVERIFY(found.isImageFormat());
            QCOMPARE(found.toImageFormat().name(), key);
            return;
        }
        QCOMPARE(found.objectType(), SvgInlineObject::kObjectType);
        QVERIFY(!found.isImageFormat());
        QCOMPARE(found.stringProperty(SvgInlineObject::kKeyProperty), key);
        QCOMPARE(found.doubleProperty(SvgInlineObject::kWidthProperty), width);
        QCOMPARE(found.doubleProperty(SvgInlineObject::kHeightProperty), height);
    }

    void svg_object_size_and_drawing()
    {
        const QHash<QString, QString> map{{QStringLiteral("icon-marker"), QStringLiteral(":/images/marker_black.svg")},
                                          {QStringLiteral("broken"), QStringLiteral(":/images/no_such.svg")}};
        SvgInlineObject object(map, nullptr);
        QTextCharFormat format;
        format.setProperty(SvgInlineObject::kKeyProperty, QStringLiteral("icon-marker"));
        // With no width or height in the format the object falls back to 12 by 12; once set, both
        // are taken as they are, even where they do not fit a square drawing.
        QCOMPARE(object.intrinsicSize(nullptr, 0, format), QSizeF(12, 12));
        format.setProperty(SvgInlineObject::kWidthProperty, 40.0);
        format.setProperty(SvgInlineObject::kHeightProperty, 20.0);
        QCOMPARE(object.intrinsicSize(nullptr, 0, format), QSizeF(40, 20));

        // a square drawing in a wide box is drawn centred, as high as the box
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            // The painter ends with the block, before the pixels are read or the image is copied.
            QPainter painter(&image);
            object.drawObject(&painter, QRectF(0, 0, 40, 20), nullptr, 0, format);
        }
        // True if the column has a pixel that is not fully transparent. In the 40 by 20 box a
        // centred square covers x from 10 to 30, so columns 2 and 37 have to be empty and column
        // 15 has to hold ink.
        auto columnInked = [&image](int x) {
            for (int y = 0; y < image.height(); ++y)
                if (qAlpha(image.pixel(x, y)) > 0)
                    return true;
            return false;
        };
        QVERIFY(!columnInked(2) && !columnInked(37));
        QVERIFY(columnInked(15));

        // an icon drawn in white for the dark views shows dark on the page
        {
            const QHash<QString, QString> shared{{QStringLiteral("icon-check"), QStringLiteral(":/images/check.svg")}};
            SvgInlineObject printed(shared, nullptr);
            QTextCharFormat check;
            check.setProperty(SvgInlineObject::kKeyProperty, QStringLiteral("icon-check"));
            QImage page(24, 24, QImage::Format_RGB32);
            page.fill(Qt::white);
            {
                QPainter painter(&page);
                printed.drawObject(&painter, QRectF(0, 0, 24, 24), nullptr, 0, check);
            }
            int dark = 0;
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x)
                    dark += qGray(page.pixel(x, y)) < 100 ? 1 : 0;
            // On a white page a white icon would leave no pixel below 100. More than 10 dark ones
            // prove that it was recoloured, with room for soft edges.
            QVERIFY2(dark > 10, qPrintable(QString::number(dark)));
        }

        // A mapped key whose file cannot be read and a key the map lacks both have to leave the
        // image as it is. The first must also log its message.
        QImage untouched = image;
        format.setProperty(SvgInlineObject::kKeyProperty, QStringLiteral("broken"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^SVG INVALID key=")));
        {
            QPainter painter(&image);
            object.drawObject(&painter, QRectF(0, 0, 40, 20), nullptr, 0, format);
            format.setProperty(SvgInlineObject::kKeyProperty, QStringLiteral("unknown"));
            object.drawObject(&painter, QRectF(0, 0, 40, 20), nullptr, 0, format);
        }
        QCOMPARE(image, untouched);
    }

    // The main window's hand-over: the view's request writes the demo show's
    // report; a later request replaces the exporter, a show load releases it.
    void main_window_exports_the_demo_show()
    {
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        fixture::QuietPlayerFactory factory;
        QQmlApplicationEngine engine;
        kivo::qt::AddModuleImportPath(engine);
        auto owned = std::make_unique<MusicalMainController>(&engine, &factory);
        MusicalMainController& controller = *owned;
        QObject* view = controller.GetQmlObject();
        QVERIFY(view);
        QVERIFY(!controller.GetExporter());

        // exporting pauses playback
        controller.Play_();
        QVERIFY(controller.GetPlayer()->GetIsPlaying());

        const QString first = QDir(folder.UserDataFolder()).filePath(QStringLiteral("first.pdf"));
        // Emits the view's signal by name, as a click would. The exporter, the file and the pause
        // are checked right after it without running the event loop, so the whole export has to
        // happen within this call.
        QVERIFY(QMetaObject::invokeMethod(view, "exportChangelogClicked", Q_ARG(QUrl, QUrl::fromLocalFile(first))));
        QVERIFY(controller.GetExporter());
        QCOMPARE(controller.GetExporter()->Destination(), QUrl::fromLocalFile(first));
        QVERIFY(controller.GetPlayer()->GetIsPaused());

        const QString text = PdfText(first);
        QVERIFY2(text.contains(QLatin1String("Event Log Summary")), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("Demo Show")));
        QVERIFY(text.contains(QLatin1String("Velmora Works")));
        QVERIFY(text.contains(QLatin1String("Song 1: Overture")));
        QVERIFY(text.contains(QLatin1String("Song 2: Opening Number")));
        QVERIFY(text.contains(QLatin1String("Song 3: Finale")));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Marker\\s+1\\.1\\s+Intro"))));
        QVERIFY(text.contains(QLatin1String("Send \"/lights/cue 1\" to \"Lighting desk\"")));
        // the product listens to no OSC
        QVERIFY(!text.contains(QLatin1String("Osc Listening Port")));
        QVERIFY(text.contains(QLatin1String("Lighting desk")));

        // a second request replaces the first exporter
        const QString second = QDir(folder.UserDataFolder()).filePath(QStringLiteral("second.pdf"));
        // Calls the handler directly, without the view. The new destination shows that a new
        // exporter has taken the old one's place.
        controller.ExportChangelogRequested_(QUrl::fromLocalFile(second));
        QCOMPARE(controller.GetExporter()->Destination(), QUrl::fromLocalFile(second));
        QVERIFY(QFileInfo(second).size() > 0);

        controller.LoadCurrentShow_();
        QVERIFY(!controller.GetExporter());

        owned.reset();
        // Objects given to deleteLater are destroyed when such events are delivered, and the test
        // does not return to the event loop before it ends. Sending them here destroys the objects
        // while the engine and the factory still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A report that is not written tells the user why, in the main window's
    // error dialog, and leaves nothing behind.
    void main_window_reports_a_failed_export_data()
    {
        QTest::addColumn<bool>("withShow");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("local");
        // The rows fail for different reasons: nothing to export, a folder that does not exist, a
        // file where a folder is needed, and an address that is no local file.
        QTest::newRow("no show") << false << QStringLiteral("report.pdf") << true;
        QTest::newRow("missing folder") << true << QStringLiteral("missing/report.pdf") << true;
        QTest::newRow("a file in the folder's place") << true << QStringLiteral("plain.txt/report.pdf") << true;
        QTest::newRow("not a local file") << true << QStringLiteral("report.pdf") << false;
    }

    void main_window_reports_a_failed_export()
    {
        QFETCH(bool, withShow);
        QFETCH(QString, relative);
        QFETCH(bool, local);
        fixture::UserFolder folder;
        if (withShow)
            folder.InstallDemoShow();
        const QDir base(folder.UserDataFolder());
        {
            QFile plain(base.filePath(QStringLiteral("plain.txt")));
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write("in the way");
        }
        const QString path = base.filePath(relative);
        const QUrl url = local ? QUrl::fromLocalFile(path) : QUrl(QStringLiteral("http://127.0.0.1:9/") + relative);
        fixture::QuietPlayerFactory factory;
        QQmlApplicationEngine engine;
        kivo::qt::AddModuleImportPath(engine);
        auto controller = std::make_unique<MusicalMainController>(&engine, &factory);
        QObject* view = controller->GetQmlObject();
        QVERIFY(view);
        // Listed once the controller is up, so that whatever its start writes is not taken for a
        // leftover of the export.
        const QStringList before = base.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        QVERIFY(QMetaObject::invokeMethod(view, "exportChangelogClicked", Q_ARG(QUrl, url)));

        const kivo::qt::DialogController* dialog = controller->GetMessageDialogs().Current();
        QVERIFY(dialog && dialog->GetQmlObject());
        QObject* window = dialog->GetQmlObject();
        QCOMPARE(window->property("title").toString(), QStringLiteral("Export Failed"));
        // The window may need the event loop to appear, so this check keeps running it for up to
        // two seconds.
        QTRY_VERIFY_WITH_TIMEOUT(window->property("visible").toBool(), 2000);
        QObject* text = window->findChild<QObject*>(QStringLiteral("messageText"));
        QVERIFY(text);
        const QString message = text->property("text").toString();
        // The user has to be told which destination failed: the path for a local file, the full
        // address otherwise.
        const QString named = local ? path : url.toString();
        QVERIFY2(message.contains(named), qPrintable(message));
        QVERIFY(!QFileInfo::exists(path) || QFileInfo(path).isDir());
        QCOMPARE(base.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);

        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The OSC settings file is read at start when it is there; the report
    // shows the port only where the application listens on it. "%1" in a
    // file stands for a port nothing holds.
    void main_window_reads_the_osc_settings_data()
    {
        QTest::addColumn<bool>("productOsc");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("listening");
        const QByteArray on(R"({"version":"1.0","oscEnabled":true,"oscListenPort":%1})");
        const QByteArray off(R"({"version":"1.0","oscEnabled":false,"oscListenPort":%1})");
        // The columns show two separate rules. The settings come from the file if it can be read,
        // otherwise from the product's flag and port 55037. Listening needs both the product's
        // support and the setting, so a file that turns OSC on for a product without it gives
        // enabled but not listening.
        QTest::newRow("no file: the product's flag, the default port") << false << QByteArray() << false << 55037
                                                                       << false;
        QTest::newRow("file, product without OSC") << false << on << true << 0 << false;
        QTest::newRow("file, product with OSC") << true << on << true << 0 << true;
        QTest::newRow("file turning OSC off") << true << off << false << 0 << false;
        QTest::newRow("damaged file") << false << QByteArray("{\"version\":") << false << 55037 << false;
    }

    void main_window_reads_the_osc_settings()
    {
        QFETCH(bool, productOsc);
        QFETCH(QByteArray, file);
        QFETCH(bool, enabled);
        QFETCH(int, port);
        QFETCH(bool, listening);
        if (file.contains("%1")) {
            // Binding to port 0 lets the system choose a free one, and that number replaces both
            // the row's 0 and the "%1" in the file. The socket goes at the end of this block,
            // which frees the port for the controller.
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress::AnyIPv4, 0));
            port = probe.localPort();
            file.replace("%1", QByteArray::number(port));
        }
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        const QString settingsPath = QDir(folder.UserDataFolder()).filePath(QStringLiteral("osc_settings.kivo"));
        if (!file.isEmpty()) {
            QFile settings(settingsPath);
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write(file);
        }
        fixture::QuietPlayerFactory factory;
        // Has to be set before the controller is built, since the settings are checked straight
        // after its construction.
        factory.oscEnable = productOsc;
        QQmlApplicationEngine engine;
        kivo::qt::AddModuleImportPath(engine);
        auto controller = std::make_unique<MusicalMainController>(&engine, &factory);
        QCOMPARE(controller->GetOscSettings().oscEnabled, enabled);
        QCOMPARE(controller->GetOscSettings().oscListenPort, port);
        // reading leaves the file as it was
        if (!file.isEmpty()) {
            QFile settings(settingsPath);
            QVERIFY(settings.open(QIODevice::ReadOnly));
            // Holds for the damaged file too: falling back to defaults must not overwrite what the
            // user has on disk.
            QCOMPARE(settings.readAll(), file);
        }

        const QString report = QDir(folder.UserDataFolder()).filePath(QStringLiteral("report.pdf"));
        controller->ExportChangelogRequested_(QUrl::fromLocalFile(report));
        const QString text = PdfText(report);
        QVERIFY2(text.contains(QLatin1String("Network Paths")), qPrintable(text));
        // The heading checked above is there in every row; the port line has to appear only in the
        // row that listens.
        QCOMPARE(text.contains(QLatin1String("Osc Listening Port")), listening);
        if (listening)
            QVERIFY(text.contains(QStringLiteral("Osc Listening Port: %1").arg(port)));

        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Supplies main(), which creates the application object that fonts and painting need and then runs
// the private slots, one run per row where a slot has a _data partner. The class is declared in
// this source file, so its meta-object code is included after it.
QTEST_MAIN(TestExportManager)
#include "tst_export_manager.moc"
