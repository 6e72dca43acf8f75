#pragma once

extern "C" {
#include <libavutil/tx.h>
}

#include <vector>

// Finds the strongest frequency of a block of mono samples (Hann window,
// FFT, parabolic peak interpolation).
class ToneAnalyser
{
public:
    static constexpr int BlockSamples = 32768;

    ToneAnalyser();
    ~ToneAnalyser();
    ToneAnalyser(const ToneAnalyser &) = delete;
    ToneAnalyser &operator=(const ToneAnalyser &) = delete;

    // samples: BlockSamples of them. Returns the frequency in Hz, 0 for
    // silence.
    double dominantFrequency(const float *samples, int sampleRate);

private:
    AVTXContext *m_context = nullptr;
    av_tx_fn m_transform = nullptr;
    std::vector<float> m_window;
    // The transform's SIMD code wants av_malloc's alignment.
    AVComplexFloat *m_in = nullptr;
    AVComplexFloat *m_out = nullptr;
};
