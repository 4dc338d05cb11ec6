#include "score_pages.h"

#include "kivo_player_core/song_timing.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <map>

namespace kivo::demo {

using namespace kivo::player;

namespace {

constexpr int pageWidth = 800;
constexpr int pageHeight = 1035;
constexpr int margin = 60;
constexpr int barsPerSystem = 4;
constexpr int systemHeight = 130;
constexpr int lineGap = 10;

struct Bar
{
    int number = 0;
    uint32_t tick = 0;
    int beats = 0;
};

// Collects the song's beats into bars. The map merges beats by bar number and returns the bars in
// ascending order; a bar exists only once a beat has been seen, so its beat count is at least 1.
std::vector<Bar> BarsOf(const SongData& song)
{
    std::map<int, Bar> bars;
    const SongTiming timing(song, 1.0, {}, {});
    for (const BeatRecord& beat : timing.Beats(false)) {
        Bar& bar = bars[beat.bar];
        // True for the first beat of a bar only, which supplies the bar's tick.
        if (bar.beats++ == 0) {
            bar.number = beat.bar;
            bar.tick = beat.tick;
        }
    }
    std::vector<Bar> out;
    for (const auto& [number, bar] : bars)
        out.push_back(bar);
    return out;
}

void DrawSystem(QPainter& painter, int top, const std::vector<Bar>& bars, int seed)
{
    const int left = margin;
    const int right = pageWidth - margin;
    painter.setPen(QPen(Qt::black, 1.2));
    for (int line = 0; line < 5; ++line)
        painter.drawLine(left, top + line * lineGap, right, top + line * lineGap);
    painter.drawLine(left, top, left, top + 4 * lineGap);

    // (800 - 2 * 60) / 4 = 170 pixels for a bar. A short last row keeps this width and leaves the
    // rest of its staff empty.
    const double width = double(right - left) / barsPerSystem;
    QFont number = painter.font();
    number.setPixelSize(13);
    number.setItalic(true);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double x = left + width * double(i);
        // Bars numbered 0 or below are drawn without a number.
        if (bars[i].number > 0) {
            painter.setFont(number);
            painter.drawText(QPointF(x + 3, top - 8), QString::number(bars[i].number));
        }
        // One gap more than there are beats keeps the heads off the bar lines: with four beats,
        // 170 / 5 = 34, so they sit at 34, 68, 102 and 136.
        const double step = width / (bars[i].beats + 1);
        for (int b = 0; b < bars[i].beats; ++b) {
            // Gives 0 (bottom line) to 8 (top line). On page 1, bar 1 has the positions 4, 6, 8
            // and 10 % 9 = 1.
            const int position = (seed + bars[i].number * 3 + b * 2) % 9; // half-line steps
            const QPointF head(x + step * (b + 1), top + 4 * lineGap - position * lineGap / 2.0);
            painter.setBrush(Qt::black);
            painter.drawEllipse(head, 5.5, 4.0);
            painter.drawLine(head + QPointF(5, 0), head + QPointF(5, -30));
        }
        painter.drawLine(QPointF(x + width, top), QPointF(x + width, top + 4 * lineGap));
    }
}

QImage RenderPage(const ShowData& show, const SongData& song, bool firstOfSong, int page, const std::vector<Bar>& bars)
{
    QImage image(pageWidth, pageHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);

    QFont small = painter.font();
    small.setPixelSize(14);
    painter.setFont(small);
    painter.drawText(QRect(margin, 20, pageWidth - 2 * margin, 20), Qt::AlignRight,
                     QString::fromStdString(show.name));
    int top = margin + 40;
    if (firstOfSong) {
        QFont title = painter.font();
        title.setPixelSize(28);
        title.setBold(true);
        painter.setFont(title);
        painter.drawText(QRect(margin, margin, pageWidth - 2 * margin, 40), Qt::AlignHCenter,
                         QString::fromStdString(song.number + ". " + song.name));
        top += 50;
    }
    // Six rows fit, with or without the title, as top must stay below 845. That is 24 bars;
    // further ones are not drawn, so page starts must not lie further apart.
    for (std::size_t first = 0; first < bars.size() && top + systemHeight < pageHeight - margin;
         first += barsPerSystem, top += systemHeight) {
        const std::vector<Bar> system(bars.begin() + static_cast<std::ptrdiff_t>(first),
                                      bars.begin() + static_cast<std::ptrdiff_t>(std::min(bars.size(), first + barsPerSystem)));
        DrawSystem(painter, top + 20, system, page);
    }
    // Needed again because the title and the bar numbers have changed the painter's font.
    painter.setFont(small);
    painter.drawText(QRect(0, pageHeight - margin + 10, pageWidth, 20), Qt::AlignHCenter,
                     QStringLiteral("- %1 -").arg(page));
    return image;
}

} // namespace

std::vector<kivo_sec::ScorePage> RenderScorePages(const ShowData& show)
{
    std::vector<kivo_sec::ScorePage> pages;
    for (const SongData& song : show.songs) {
        std::vector<PageStart> starts = song.pages;
        // The page ranges below rely on ascending ticks. A copy is sorted, so the show keeps its
        // own order.
        std::sort(starts.begin(), starts.end(), [](const PageStart& a, const PageStart& b) { return a.tick < b.tick; });
        const std::vector<Bar> bars = BarsOf(song);
        for (std::size_t i = 0; i < starts.size(); ++i) {
            // A page runs up to the next start, which it excludes, and the last one to the song's
            // end. In a song of 28800 ticks with starts at 0 and 15360, a bar at tick 15360 goes
            // to the second page.
            const uint32_t end = i + 1 < starts.size() ? starts[i + 1].tick : song.length;
            std::vector<Bar> onPage;
            for (const Bar& bar : bars)
                if (bar.tick >= starts[i].tick && bar.tick < end)
                    onPage.push_back(bar);
            const QImage image = RenderPage(show, song, i == 0, static_cast<int>(starts[i].page), onPage);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            // Page 1 becomes "page_001.png". The number comes from the show, so it must not repeat
            // across songs if the names are to differ.
            pages.push_back({QStringLiteral("page_%1.png").arg(starts[i].page, 3, 10, QLatin1Char('0')).toStdString(),
                             png.toStdString()});
        }
    }
    return pages;
}

} // namespace kivo::demo
