/*
 * Estimates the strongest tone in a block of samples. The constructor prepares a forward complex
 * FFT of BlockSamples points and a Hann window. dominantFrequency applies the window, transforms
 * the block and interpolates the peak bin. The object owns its buffers and the transform context
 * and frees them in the destructor.
 */
#include "ToneAnalyser.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <cmath>

ToneAnalyser::ToneAnalyser()
    : m_window(BlockSamples)
    , m_in(static_cast<AVComplexFloat *>(av_malloc(sizeof(AVComplexFloat) * BlockSamples)))
    , m_out(static_cast<AVComplexFloat *>(av_malloc(sizeof(AVComplexFloat) * BlockSamples)))
{
    const float scale = 1.0f;
    // A failed setup leaves the context null, which makes dominantFrequency return 0 for every
    // block.
    if (av_tx_init(&m_context, &m_transform, AV_TX_FLOAT_FFT, 0, BlockSamples, &scale, 0) < 0)
        m_context = nullptr;
    for (int i = 0; i < BlockSamples; ++i)
        m_window[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * M_PI * i / (BlockSamples - 1)));
}

ToneAnalyser::~ToneAnalyser()
{
    av_tx_uninit(&m_context);
    av_free(m_in);
    av_free(m_out);
}

double ToneAnalyser::dominantFrequency(const float *samples, int sampleRate)
{
    if (!m_context || !m_in || !m_out)
        return 0;
    for (int i = 0; i < BlockSamples; ++i)
        m_in[i] = AVComplexFloat{samples[i] * m_window[size_t(i)], 0.f};
    m_transform(m_context, m_out, m_in, sizeof(AVComplexFloat));
    std::vector<double> magnitude(BlockSamples / 2);
    // The search starts at bin 1, so the DC bin never wins, and it covers only the bins below half
    // the block.
    int peak = 1;
    for (int k = 1; k < BlockSamples / 2; ++k) {
        magnitude[size_t(k)] = std::hypot(double(m_out[k].re), double(m_out[k].im));
        if (magnitude[size_t(k)] > magnitude[size_t(peak)])
            peak = k;
    }
    if (magnitude[size_t(peak)] < 1e-3)
        return 0;
    double offset = 0;
    // Interpolation needs both neighbours, and bin 0 is never computed, so a peak at either edge
    // keeps offset 0.
    if (peak > 1 && peak < BlockSamples / 2 - 1) {
        const double a = magnitude[size_t(peak - 1)], b = magnitude[size_t(peak)], c = magnitude[size_t(peak + 1)];
        const double denominator = a - 2 * b + c;
        if (denominator != 0)
            offset = 0.5 * (a - c) / denominator;
    }
    // At 48000 Hz each bin is 48000 / 32768 ≈ 1.465 Hz, so peak 1000 with offset 0.25 gives about
    // 1465.2 Hz.
    return (peak + offset) * sampleRate / BlockSamples;
}
