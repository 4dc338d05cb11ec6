/*
 * Synthesises a piano and a melody buffer for each song by adding decaying sine tones at the beat
 * times SongTiming gives, then writes one of the two to each track's file. Vocal tracks get the
 * melody and the others the piano, so tracks of one kind within a song are identical.
 */
#include "synth_stems.h"

#include "kivo_player_core/song_timing.h"
#include "kivo_player_core/wav_file.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <stdexcept>

namespace kivo::demo {

using namespace kivo::player;

namespace {

// Semitones of the major scale.
constexpr int scale[] = {0, 2, 4, 5, 7, 9, 11, 12};

double Frequency(int midiNote)
{
    // Equal temperament from A4: note 69 gives 440 Hz, note 57 gives 220 Hz.
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// The key's tonic as a MIDI note near middle C.
int Tonic(const SongTiming& timing, uint32_t tick)
{
    const KeyPoint k = timing.KeyAt(tick);
    // Each sharp raises the tonic by a fifth, seven semitones, wrapped to 0..11. Adding 12 is
    // needed because % keeps the sign: two flats give -14 % 12 = -2, then 10, so note 70. A
    // nonzero mode goes down three semitones to the relative minor.
    return 60 + ((k.sharpsFlats * 7) % 12 + 12) % 12 - (k.mode ? 3 : 0);
}

void AddTone(std::vector<float>& out, unsigned rate, double startSeconds, double seconds, double frequency,
             float amplitude)
{
    const size_t from = static_cast<size_t>(startSeconds * rate);
    const size_t count = static_cast<size_t>(seconds * rate);
    for (size_t i = 0; i < count && from + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // Fades in over the first 20 ms, as a sudden start would click, then decays.
        const double envelope = std::min(1.0, t * 50.0) * std::exp(-3.0 * t);
        out[from + i] += static_cast<float>(amplitude * envelope * std::sin(6.283185307179586 * frequency * t));
    }
}

} // namespace

void WriteSynthStems(const std::string& folder, const ShowData& show, unsigned sampleRate)
{
    const QDir dir(QString::fromStdString(folder));
    for (const SongData& song : show.songs) {
        const SongTiming timing(song, 1.0, {}, {});
        // The extra second leaves room for the last tones to ring; AddTone drops what would pass
        // the buffer's end.
        const double seconds = timing.AudioSecondsAt(song.audioEndTick) + 1.0;
        std::vector<float> piano(static_cast<size_t>(seconds * sampleRate));
        std::vector<float> melody(piano.size());
        int step = 0;
        for (const BeatRecord& beat : timing.Beats(false)) {
            const double at = timing.AudioSecondsAt(beat.tick);
            const double length = 60.0 / timing.BpmAt(beat.tick) * 0.9;
            const int tonic = Tonic(timing, beat.tick);
            if (beat.beat == 1 || beat.bar == 0)
                for (int third : {0, 4, 7})
                    AddTone(piano, sampleRate, at, length * 2, Frequency(tonic - 12 + third), 0.18f);
            AddTone(melody, sampleRate, at, length, Frequency(tonic + scale[step++ % 8]), 0.25f);
        }
        for (const TrackData& t : song.tracks) {
            const QString path = dir.filePath(QString::fromStdString(t.audioFile));
            if (!QDir().mkpath(QFileInfo(path).path()))
                throw std::runtime_error("Cannot make the folder of " + path.toStdString());
            AudioClip clip;
            clip.sampleRate = sampleRate;
            clip.channels = 1;
            clip.samples = t.vocal ? melody : piano;
            WavFile::Write(path.toStdString(), clip);
        }
    }
}

} // namespace kivo::demo
