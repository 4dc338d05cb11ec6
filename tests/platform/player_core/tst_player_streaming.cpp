// Stems streamed from disk: the decoded audio the reader holds stays bounded
// whatever the stems' length, and what plays is the right sample at each
// place (a seek, a cut, an attacca run-on), read back from ramp stems whose
// every sample tells its own index.
#include "player_fixture.h"

#include "kivo_player_core/engine.h"

#include "kivo_core/change_log_file.h"

#include <QFile>
#include <QTest>

#include <sndfile.h>

#include <cmath>

using namespace kivo::player;
using EventPtr = std::shared_ptr<cmn::KivoEvent>;

namespace {

constexpr unsigned rate = 48000;
constexpr unsigned frames = 512;
constexpr int64_t latencyNs = 1'000'000'000LL * 3 * frames / rate; // ring and buffer

SongData Song(std::string number, uint32_t bars, std::string stem, uint8_t attacca = 0)
{
    SongData s;
    s.number = number;
    s.name = "Song " + number;
    s.length = bars * 1920;
    s.audioEndTick = s.length;
    s.tempoMap = {{0, 120.0}}; // 960 ticks a second
    s.meterMap = {{0, 4, 4}};
    s.keyMap = {{0, 0, 0}};
    s.tracks = {{1, "Piano", false, 0, 127, 64, stem}};
    s.attacca = attacca;
    return s;
}

// Float samples 0.05 + 0.4 i / length (negated for a falling ramp): played
// back, sample i reads as i from the output's slope.
void WriteRamp(const QString& path, size_t length, int channels, bool falling = false)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    QVERIFY2(file, sf_strerror(nullptr));
    std::vector<float> block;
    for (size_t at = 0; at < length; at += rate) {
        const size_t n = std::min<size_t>(rate, length - at);
        block.resize(n * channels);
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c) {
                const double v = 0.05 + 0.4 * static_cast<double>(at + i) / length;
                block[i * channels + c] = static_cast<float>(falling ? -v : v);
            }
        QCOMPARE(sf_writef_float(file, block.data(), static_cast<sf_count_t>(n)), static_cast<sf_count_t>(n));
    }
    sf_close(file);
}

struct StreamRig
{
    StreamRig(std::vector<SongData> songs, const std::vector<EventPtr>& song1Events,
              const std::function<void(const QTemporaryDir&)>& write)
    {
        write(dir);
        ShowData show;
        show.name = "Stream";
        show.songs = std::move(songs);
        const std::string path = dir.path().toStdString();
        ShowFile::Write(path + "/show.json", show);
        WriteChangeLog(path + "/stream-1.0.logdata", song1Events);
        PlayerOptions options;
        options.clock = clock;
        auto pulled = std::make_unique<PulledOutput>(rate);
        out = pulled.get();
        options.audio = std::move(pulled);
        options.midi = std::make_unique<FakeMidi>();
        player = std::make_unique<kivo::Pellora2Interface>(path, path, nullptr, std::move(options));
        clock->Settle();
        player->SetClickVolume(0);
        out->speedLimit = 2.0;
    }
    ~StreamRig() { player->Shutdown(); }

    bool Stream(double seconds, std::vector<float>& left)
    {
        std::vector<float> stereo;
        const bool ok = out->Stream(*clock, seconds, frames, stereo);
        for (size_t i = 0; 2 * i < stereo.size(); ++i)
            left.push_back(stereo[2 * i]);
        return ok;
    }

    QTemporaryDir dir;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    PulledOutput* out = nullptr;
    std::unique_ptr<kivo::Pellora2Interface> player;
};

// A stretch of output that follows one ramp without a break, fitted by a line.
struct Run
{
    size_t first = 0;
    size_t last = 0;
    double at0 = 0;  // the fitted value at frame 0
    double slope = 0;
    double Index(double frame, size_t rampLength) const
    {
        // value / slope = 0.125 length + index, for either direction
        return (at0 + slope * frame) / slope - 0.125 * static_cast<double>(rampLength);
    }
};

// Runs of at least 100 ms where each step is the ramp's step.
std::vector<Run> Runs(const std::vector<float>& y, double step)
{
    std::vector<Run> runs;
    size_t start = 0;
    auto close = [&](size_t end) {
        if (end - start < rate / 10)
            return;
        // Least squares over the run, in double.
        const double n = static_cast<double>(end - start + 1);
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (size_t i = start; i <= end; ++i) {
            const double x = static_cast<double>(i);
            sx += x;
            sy += y[i];
            sxx += x * x;
            sxy += x * y[i];
        }
        Run r;
        r.first = start;
        r.last = end;
        r.slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        r.at0 = (sy - r.slope * sx) / n;
        runs.push_back(r);
    };
    for (size_t i = 1; i < y.size(); ++i) {
        const double d = static_cast<double>(y[i]) - y[i - 1];
        if (std::fabs(y[i]) < 0.01 || std::fabs(std::fabs(d) - step) > 0.35 * step) {
            if (i > start + 1)
                close(i - 1);
            start = i;
        }
    }
    if (y.size() > start + 1)
        close(y.size() - 1);
    return runs;
}

QString Describe(const std::vector<Run>& runs, size_t length)
{
    QStringList parts;
    for (const Run& r : runs)
        parts << QString("[%1..%2 from %3]").arg(r.first).arg(r.last).arg(r.Index(r.first, length), 0, 'f', 2);
    return parts.join(' ');
}

// A stem of a steady 0.2 with a LIST chunk of the given body ahead of its
// format chunk, as tagging programs place one.
void WriteListed(const QString& path, const QByteArray& listBody)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    QVERIFY2(file, sf_strerror(nullptr));
    const std::vector<float> steady(4 * rate, 0.2f);
    QCOMPARE(sf_writef_float(file, steady.data(), static_cast<sf_count_t>(steady.size())),
             static_cast<sf_count_t>(steady.size()));
    sf_close(file);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    QByteArray list("LIST");
    const quint32 size = static_cast<quint32>(listBody.size());
    for (int i = 0; i < 4; ++i)
        list.append(static_cast<char>((size >> (8 * i)) & 0xFF));
    list.append(listBody);
    if (size & 1)
        list.append('\0');
    bytes.insert(12, list);
    const quint32 riff = static_cast<quint32>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<char>((riff >> (8 * i)) & 0xFF);
    QVERIFY(f.seek(0));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

} // namespace

class PlayerStreaming : public QObject
{
    Q_OBJECT

private slots:
    void decodedAudioBoundedWhateverTheLength();
    void seekAndCutPlayTheRightSamples();
    void attaccaRunsOnWithoutAGap();
    void damagedListChunkLeavesTheStemOut_data();
    void damagedListChunkLeavesTheStemOut();
};

void PlayerStreaming::decodedAudioBoundedWhateverTheLength()
{
    std::vector<size_t> peaks;
    for (const int seconds : {10, 120}) {
        StreamRig rig({Song("1", 40, "long.wav"), Song("2", 40, "long.wav"), Song("3", 40, "long.wav")}, {},
                      [&](const QTemporaryDir& dir) { WriteRamp(dir.filePath("long.wav"), seconds * rate, 2); });
        QTRY_VERIFY_WITH_TIMEOUT(Engine::DecodedSamples() > 0, 5000);
        rig.out->speedLimit = 0; // what plays does not matter here
        Engine::TakePeakDecodedSamples();
        std::vector<float> left;
        for (int change = 0; change < 30; ++change) {
            if ((change / 2) % 2 == 0)
                rig.player->NextSong();
            else
                rig.player->PrevSong();
            rig.player->Seek(static_cast<uint32_t>(960 * (change % 7)));
            rig.player->Play();
            QVERIFY(rig.Stream(0.5, left));
        }
        const size_t peak = Engine::TakePeakDecodedSamples();
        // Far less than one stem: a few seconds read ahead, two songs at most.
        QVERIFY2(peak < 12 * rate * 2, qPrintable(QString::number(peak)));
        peaks.push_back(peak);
        qInfo("%d-s stems: at most %zu decoded samples held", seconds, peak);
        float loudest = 0;
        for (float v : left)
            loudest = std::max(loudest, std::fabs(v));
        QVERIFY(loudest > 0.05f); // it did play
    }
    // Twelve times the stem, not more held. How far the reader has got at a
    // song change depends on the machine's load (peaks seen 39 to 49 chunks,
    // under a second of audio apart, on a busy machine), so the longer stems
    // may hold up to 4 s more; a hold that grew with the stem would be many
    // times that.
    QVERIFY2(peaks[1] <= peaks[0] + 4 * rate * 2, qPrintable(QString("%1 > %2").arg(peaks[1]).arg(peaks[0])));
    QCOMPARE(Engine::DecodedSamples(), size_t(0)); // every player gone, every chunk with it
}

void PlayerStreaming::seekAndCutPlayTheRightSamples()
{
    const size_t length = 12 * rate;
    // A cut from bar 3 (4 s) to bar 5 (8 s).
    StreamRig rig({Song("1", 8, "ramp.wav")}, {std::make_shared<CL::Cut>(3840u, 7680u, 1u, 0)},
                  [&](const QTemporaryDir& dir) { WriteRamp(dir.filePath("ramp.wav"), length, 1); });
    const uint64_t underruns = Engine::StemUnderruns();
    std::vector<float> left;
    QVERIFY(rig.Stream(static_cast<double>(frames) / rate, left));
    left.clear();
    const int64_t streamStart = rig.clock->NowNs();
    rig.player->Play();
    QVERIFY(rig.Stream(0.5, left));
    const int64_t seekAt = rig.clock->NowNs();
    rig.player->Seek(1920); // 2 s
    QVERIFY(rig.Stream(3.0, left));

    const double step = 0.4 / length;
    const std::vector<Run> runs = Runs(left, step * 0.9938); // the centre pan's left gain, near enough
    QVERIFY2(runs.size() == 3, qPrintable(Describe(runs, length)));
    for (const Run& r : runs)
        QVERIFY2(std::fabs(r.slope / runs[1].slope - 1.0) < 1e-4, qPrintable(Describe(runs, length)));

    // The seek: sample 2 s is heard when the seek is, latency counted.
    const double seekFrame = (seekAt + latencyNs - streamStart) * 1e-9 * rate;
    const double heard = runs[1].Index(seekFrame, length);
    QVERIFY2(std::fabs(heard - 2.0 * rate) <= rate / 1000.0, qPrintable(QString::number(heard)));
    // It sounds from there on, not some blocks later: only the fade-in.
    QVERIFY2(runs[1].first >= seekFrame && runs[1].first <= seekFrame + rate / 100,
             qPrintable(QString("%1 vs %2").arg(runs[1].first).arg(seekFrame)));

    // The cut: where the seek's run reaches 4 s, the next run stands at 8 s, to the sample.
    const double cutFrame = 4.0 * rate + 0.125 * length - runs[1].at0 / runs[1].slope;
    const double after = runs[2].Index(cutFrame, length);
    QVERIFY2(std::fabs(after - 8.0 * rate) < 0.05, qPrintable(QString::number(after - 8.0 * rate, 'f', 4)));
    QVERIFY(runs[2].first > cutFrame && runs[2].first < cutFrame + rate / 50);
    QCOMPARE(Engine::StemUnderruns(), underruns);
}

void PlayerStreaming::attaccaRunsOnWithoutAGap()
{
    // Song 1 is 4 s, its stem ends with it; song 2's stem falls.
    const size_t length = 4 * rate;
    StreamRig rig({Song("1", 2, "one.wav", 1), Song("2", 2, "two.wav")}, {}, [&](const QTemporaryDir& dir) {
        WriteRamp(dir.filePath("one.wav"), length, 1);
        WriteRamp(dir.filePath("two.wav"), length, 1, true);
    });
    const uint64_t underruns = Engine::StemUnderruns();
    std::vector<float> left;
    QVERIFY(rig.Stream(static_cast<double>(frames) / rate, left));
    left.clear();
    rig.player->Play();
    QVERIFY(rig.Stream(3.0, left));
    left.clear();
    QVERIFY(rig.Stream(2.0, left)); // over the join
    QTRY_COMPARE_WITH_TIMEOUT(rig.player->GetCurrentSongNumber(), std::string("2"), 2000);
    QVERIFY(rig.player->GetIsPlaying());

    const double step = 0.4 / length;
    const std::vector<Run> runs = Runs(left, step * 0.9938);
    QVERIFY2(runs.size() == 2 && runs[0].slope > 0 && runs[1].slope < 0, qPrintable(Describe(runs, length)));
    // The next song's first frame follows the last one of this song.
    QVERIFY2(runs[1].first <= runs[0].last + 2, qPrintable(Describe(runs, length)));
    for (size_t i = runs[0].last; i <= runs[1].first; ++i)
        QVERIFY2(std::fabs(left[i]) > 0.01f || i == runs[0].last + 1, qPrintable(QString("silent at %1").arg(i)));
    // On the same clock: song 2's sample 0 sounds where song 1's sample 4 s would.
    const double frame = static_cast<double>(runs[1].first);
    const double expected = runs[0].Index(frame, length) - static_cast<double>(length);
    QVERIFY2(std::fabs(runs[1].Index(frame, length) - expected) < 0.05,
             qPrintable(QString("%1 vs %2").arg(runs[1].Index(frame, length)).arg(expected)));
    QVERIFY(runs[1].Index(frame, length) < 2.0); // nothing of its start lost
    QCOMPARE(Engine::StemUnderruns(), underruns);
}

void PlayerStreaming::damagedListChunkLeavesTheStemOut_data()
{
    QTest::addColumn<QByteArray>("listBody");
    QTest::addColumn<bool>("played");
    // Sub-chunks whose sizes run past the list: the sound file library spun
    // on this one for minutes, and the song's other stems with it.
    QTest::newRow("sub-chunks past the list's end")
        << QByteArray::fromHex("ffffffffffffffffffdffffffffffffffffffffffffffffffffffffff8ffffff") << false;
    QTest::newRow("a title") << QByteArray("INFOINAM\x06\0\0\0Song 1", 18) << true;
    QTest::newRow("too short for its type") << QByteArray("abc") << true;
}

void PlayerStreaming::damagedListChunkLeavesTheStemOut()
{
    QFETCH(QByteArray, listBody);
    QFETCH(bool, played);
    SongData song = Song("1", 8, "listed.wav");
    song.tracks.push_back({2, "Bass", false, 0, 127, 64, "ramp.wav"});
    StreamRig rig({song}, {}, [&](const QTemporaryDir& dir) {
        WriteListed(dir.filePath("listed.wav"), listBody);
        WriteRamp(dir.filePath("ramp.wav"), 12 * rate, 1);
    });
    std::vector<float> left;
    QVERIFY(rig.Stream(static_cast<double>(frames) / rate, left));
    rig.player->Play();
    left.clear();
    QVERIFY(rig.Stream(1.0, left));
    // After the fade-in: the ramp alone stands near 0.05, with the steady
    // stem near 0.25.
    double sum = 0;
    const size_t from = rate / 5;
    for (size_t i = from; i < left.size(); ++i)
        sum += left[i];
    const double mean = sum / static_cast<double>(left.size() - from);
    QVERIFY2(mean > 0.03, qPrintable(QString::number(mean))); // the other stem plays either way
    QVERIFY2(played ? mean > 0.2 : mean < 0.1, qPrintable(QString::number(mean)));
}

QTEST_GUILESS_MAIN(PlayerStreaming)
#include "tst_player_streaming.moc"
