// The stretched path (tempo scale, transposition): what the stretcher
// library prints while it plays.
#include "audio_rig.h"

#include "kivo_player_core/engine.h"
#include "kivo_player_core/wav_file.h"

#include <QFile>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace kivo::player;
using namespace audio_rig;

namespace {

constexpr uint32_t bar = 1920; // 2 s at 120 BPM

// What the process writes to stderr meanwhile, the stretcher library's
// warnings among it.
class StderrCapture
{
public:
    explicit StderrCapture(const QString& path)
        : path_(path)
    {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~StderrCapture() { Restore(); }
    QByteArray Text()
    {
        Restore();
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    void Restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    QString path_;
    int saved_ = -1;
};

} // namespace

class PlayerStretch : public QObject
{
    Q_OBJECT

private slots:
    void stretcherWarnsNothing_data();
    void stretcherWarnsNothing();
};

void PlayerStretch::stretcherWarnsNothing_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("semitones");
    QTest::addColumn<bool>("asRange"); // over bar 2, from the change log
    QTest::newRow("80 % and a tone up") << 0.8 << 2 << false;
    QTest::newRow("an octave up") << 1.0 << 12 << false;
    QTest::newRow("80 % and a tone up over a range") << 0.8 << 2 << true;
    QTest::newRow("an octave up over a range") << 1.0 << 12 << true;
}

void PlayerStretch::stretcherWarnsNothing()
{
    QFETCH(double, scale);
    QFETCH(int, semitones);
    QFETCH(bool, asRange);
    std::vector<EventPtr> events;
    if (asRange) {
        if (scale != 1.0)
            events.push_back(std::make_shared<CL::TempoScale>(bar, 2 * bar, 1u, scale));
        events.push_back(std::make_shared<CL::Transpose>(bar, 2 * bar, 2u, semitones));
    }
    AudioRig rig({Song("1", 120.0, 8, "tone.wav")}, events);
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    QTRY_VERIFY_WITH_TIMEOUT(Engine::DecodedSamples() > 0, 5000);
    if (!asRange) {
        rig.player->SetTempoScale(scale);
        rig.player->SetTransposition(semitones);
        rig.player->UpdateOnce();
    }
    const uint64_t dropouts = Engine::StemUnderruns();
    std::vector<float> out;
    StderrCapture capture(rig.dir.filePath("stderr.txt"));
    rig.player->Play();
    QVERIFY(rig.out->Stream(*rig.clock, 1.5, 512, out));
    // A change of settings while playing, a seek, and on over the range.
    rig.player->SetTransposition(asRange ? 1 : semitones - 1);
    QVERIFY(rig.out->Stream(*rig.clock, 1.0, 512, out));
    rig.player->Seek(bar / 2);
    QVERIFY(rig.out->Stream(*rig.clock, 3.0 / scale, 512, out));
    const QByteArray text = capture.Text();
    QVERIFY2(!text.contains("RingBuffer"), text.left(400).constData());
    QVERIFY(Peak(Left(out, 0)) > 0.1f); // it did play
    QCOMPARE(Engine::StemUnderruns(), dropouts);
}

QTEST_GUILESS_MAIN(PlayerStretch)
#include "tst_player_stretch.moc"
