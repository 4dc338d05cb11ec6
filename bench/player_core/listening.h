#pragma once
// Listening: 16 stereo stems, a cut and a vamp, pulled at 48 kHz in 512-frame
// callbacks on the steady clock, at 1.0/0 and at tempo 0.8 and +2 semitones;
// each case beside the same stems through ecasound (and the rubberband tool
// for the stretched case).
#include <QStringList>

namespace bench {

struct ListeningOptions
{
    int stems = 16;
    double seconds = 60;      // each case
    double stemSeconds = 600; // length of the generated stems
    double jitterSeconds = 40;
    int load = 0; // busy processes while measuring
    bool plain = true;     // the 1.0/0 case
    bool stretched = true; // the 0.8/+2 case
};

void BenchListening(const ListeningOptions& options);

} // namespace bench
