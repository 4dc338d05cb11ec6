#pragma once

#include "osc_settings.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Interface;
class QTextDocument;

namespace CL {
class Editor;
}
namespace cmn {
class KivoEvent;
}
namespace kivo {
class CurrentShow;
class ShowManager;
} // namespace kivo

namespace kivo::qt {

// Writes the change-log report of the loaded show as a PDF: who and what it
// is for, the change-log version, a table of contents, every song's events
// and markers with their positions and values, and the OSC destinations.
// The report is built as HTML, laid out in a text document whose icons are
// drawn from SVG resources, and printed on A4. GUI thread only.
class ExportManager
{
public:
    static constexpr const char* kLogoKey = "kivo-logo";

    ExportManager(std::shared_ptr<kivo::CurrentShow> currentShow, std::shared_ptr<kivo::ShowManager> showManager,
                  std::shared_ptr<Interface> player, kivo::osc::OscSettings oscSettings, QString showName,
                  QUrl destination, QString productName);

    // Builds the report and replaces the destination file with it in one
    // step. Throws std::runtime_error, whose text names the file, when the
    // report cannot be made or written (the destination is then left as it
    // was), also for what the player, the editor and the current-show
    // service throw. Pauses playback.
    void ExportReport();

    const QUrl& Destination() const { return destination_; }

    // The report's HTML text; every text of the show in it is escaped.
    QString BuildHtml();

    // Image key to SVG resource path; the logo and the note heads only when
    // their resource exists.
    static QHash<QString, QString> BuildIconMap(const QString& productName);
    // Turns every image of the document whose key the map has into an SVG
    // text object; other images stay as they are.
    static void ReplaceImagesWithSvgObjects(QTextDocument& document, const QHash<QString, QString>& iconMap);
    // Moves each paragraph outside the tables that the pages of the
    // document's page size would split to the next page, whole.
    static void KeepParagraphsOnOnePage(QTextDocument& document);
    // Text escaped for HTML content and quoted attribute values; a text of
    // the show's files (std::string) also loses its control and direction
    // characters.
    static QString Escape(const QString& text);
    static QString Escape(const std::string& text);

private:
    struct EventRow
    {
        QString type;
        QString iconKey;
        QString value;
        QString inText;
        QString outText;
        int inOffset = 0;
        int outOffset = 0;
        std::uint32_t inTick = 0;
        std::uint32_t outTick = 0;
    };

    CL::Editor& Editor();
    QString HeadAndStyle() const;
    QString TitleBlock() const;
    QString MetadataTable();
    QString SongAnchor(const std::string& songNumber) const;
    QString SongTitle(const std::string& songNumber) const;
    QString TableOfContents(const std::vector<std::string>& songNumbers) const;
    QString SongSections();
    QString SongSection(const std::string& songNumber, std::vector<EventRow> rows) const;
    QString PlaybackStateBlock(const std::string& songNumber) const;
    QString NetworkSection();
    EventRow MakeRow(const std::string& songNumber, const cmn::KivoEvent& event);
    void PositionOf(const std::string& songNumber, std::uint32_t tick, QString& label, int& offset);
    QString ValueText(const cmn::KivoEvent& event);
    void RenderToPdf(const QString& html, const QString& outputPath) const;

    std::shared_ptr<kivo::CurrentShow> currentShow_;
    std::shared_ptr<kivo::ShowManager> showManager_;
    std::shared_ptr<Interface> player_;
    QString showName_;
    QUrl destination_;
    // Empty while OSC is off.
    QString oscPortText_;
    QString productName_;
    // Song number to name, filled while the report is built.
    std::map<std::string, std::string> songNames_;
};

} // namespace kivo::qt
