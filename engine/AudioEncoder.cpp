/*
 * Turns captured float PCM into AAC-ELD frames with a run-time-loaded fdk-aac encoder and
 * libswresample. openAudioEncoder opens the handle, applies the settings and keeps the config.
 * Each encodeAudioSamples call first writes any held-back frame, then drains complete frames
 * already queued, then resamples the new input in slices into the resampled area, appends it to
 * the FIFO and drains again. Destination writes frames into the caller's buffer; a frame that does
 * not fit is kept in pending, and no further frame is encoded until it goes out, so frames leave
 * in order.
 */
#include "AudioEncoder.h"

#include "FdkAacLibrary.h"
#include "QsLog.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// One resampler output area: 2048 stereo 16-bit samples.
constexpr int ResampledCapacitySamples = 2048;

// Keeps the library pointer because the handle is closed through the loaded library; a handle
// exists only once library is set.
struct EncoderHandleDeleter {
    const FdkAacLibrary *library = nullptr;
    void operator()(AACENCODER *handle) const { library->close(&handle); }
};
struct ResamplerDeleter {
    void operator()(SwrContext *context) const { swr_free(&context); }
};

} // namespace

struct AudioEncoder {
    // Null where the library is missing: then nothing is encoded.
    const FdkAacLibrary *library = nullptr;
    std::unique_ptr<AACENCODER, EncoderHandleDeleter> handle;
    QByteArray config;
    // Resampled 16-bit stereo bytes not yet encoded; grows as needed, so a
    // long capture packet never overwrites what is still queued.
    std::vector<unsigned char> fifo;
    std::unique_ptr<SwrContext, ResamplerDeleter> resampler;
    // The input format the current resampler was built for; a mismatch with the next call's format
    // rebuilds it.
    int resamplerRate = 0;
    int resamplerChannels = 0;
    // Room for 2048 samples × 2 channels × 2 bytes = 8192 bytes.
    std::vector<unsigned char> resampled = std::vector<unsigned char>(ResampledCapacitySamples * AudioChannels * 2);
    // Room for one encoded frame: 768 × 2 = 1536 bytes.
    std::vector<unsigned char> packet = std::vector<unsigned char>(AudioMaxFrameBytes);
    // A frame already encoded that did not fit the last destination.
    std::vector<unsigned char> pending;
};

namespace {

bool setParameters(const FdkAacLibrary &library, HANDLE_AACENCODER handle)
{
    const struct {
        AACENC_PARAM parameter;
        UINT value;
    } settings[] = {
        {AACENC_AOT, AOT_ER_AAC_ELD},
        {AACENC_SAMPLERATE, AudioSampleRate},
        {AACENC_CHANNELMODE, MODE_2},
        {AACENC_CHANNELORDER, 1},
        {AACENC_BITRATEMODE, 0},
        {AACENC_BITRATE, AudioBitrate},
        {AACENC_GRANULE_LENGTH, AudioFrameSamples},
        {AACENC_SBR_MODE, 0},
        {AACENC_TRANSMUX, TT_MP4_RAW},
        {AACENC_AFTERBURNER, 1},
    };
    // Settings are applied in order, and the first one refused stops the loop and fails the open.
    for (const auto &s : settings) {
        if (library.setParam(handle, s.parameter, s.value) != AACENC_OK) {
            QLOG_ERROR() << "AAC encoder refused parameter" << int(s.parameter) << "=" << s.value;
            return false;
        }
    }
    return true;
}

bool createResampler(AudioEncoder &encoder, int rate, int channels)
{
    // The old resampler is freed first, so after a failure none is left and the next call with
    // samples tries again.
    encoder.resampler.reset();
    AVChannelLayout in;
    av_channel_layout_default(&in, channels);
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext *context = nullptr;
    const int made = swr_alloc_set_opts2(&context, &out, AV_SAMPLE_FMT_S16, AudioSampleRate, &in, AV_SAMPLE_FMT_FLT,
                                         rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (made < 0 || !context)
        return false;
    // Owned from here on, so a failing swr_init frees the context.
    std::unique_ptr<SwrContext, ResamplerDeleter> owned(context);
    av_opt_set_int(context, "filter_size", 16, 0);
    av_opt_set_int(context, "phase_shift", 10, 0);
    av_opt_set_int(context, "linear_interp", 0, 0);
    av_opt_set_double(context, "cutoff", 0.8, 0);
    if (swr_init(context) < 0)
        return false;
    encoder.resampler = std::move(owned);
    encoder.resamplerRate = rate;
    encoder.resamplerChannels = channels;
    return true;
}

// Encodes one frame from the front of the FIFO into encoder.packet; returns
// its size (0 when the encoder held it back).
int encodeFrame(AudioEncoder &encoder)
{
    // Requires at least AudioFrameBytes (2 × 480 × 2 = 1920) queued bytes at the front of the
    // FIFO.
    void *inData = encoder.fifo.data();
    INT inIdentifier = IN_AUDIO_DATA;
    INT inSize = AudioFrameBytes;
    INT inElementSize = 2;
    AACENC_BufDesc in = {};
    in.numBufs = 1;
    in.bufs = &inData;
    in.bufferIdentifiers = &inIdentifier;
    in.bufSizes = &inSize;
    in.bufElSizes = &inElementSize;

    void *outData = encoder.packet.data();
    INT outIdentifier = OUT_BITSTREAM_DATA;
    INT outSize = INT(encoder.packet.size());
    INT outElementSize = 1;
    AACENC_BufDesc out = {};
    out.numBufs = 1;
    out.bufs = &outData;
    out.bufferIdentifiers = &outIdentifier;
    out.bufSizes = &outSize;
    out.bufElSizes = &outElementSize;

    AACENC_InArgs inArgs = {};
    // Counts samples over all channels: 480 × 2 = 960 two-byte values, the 1920 bytes given as
    // inSize.
    inArgs.numInSamples = AudioFrameSamples * AudioChannels;
    AACENC_OutArgs outArgs = {};
    const AACENC_ERROR result = encoder.library->encode(encoder.handle.get(), &in, &out, &inArgs, &outArgs);
    // The frame's bytes leave the FIFO whatever the encode result.
    encoder.fifo.erase(encoder.fifo.begin(), encoder.fifo.begin() + AudioFrameBytes);
    return result == AACENC_OK ? outArgs.numOutBytes : 0;
}

// Appends frames to the caller's buffer; the length lives with the caller, so each append is
// visible there at once.
class Destination
{
public:
    Destination(unsigned char *data, int capacity, int *length, std::vector<int> *frameSizes)
        : m_data(data), m_capacity(capacity), m_length(length), m_frameSizes(frameSizes)
    {
    }

    bool append(const unsigned char *frame, int size)
    {
        // For capacity 2000, length 1500 and a 600-byte frame: 600 > 500, so nothing is written
        // and false is returned.
        if (size > m_capacity - *m_length)
            return false;
        std::memcpy(m_data + *m_length, frame, size_t(size));
        *m_length += size;
        if (m_frameSizes)
            m_frameSizes->push_back(size);
        return true;
    }

private:
    unsigned char *m_data;
    int m_capacity;
    int *m_length;
    std::vector<int> *m_frameSizes;
};

// Encodes every complete frame queued while the destination has room.
void drainFrames(AudioEncoder &encoder, Destination &destination)
{
    // Once pending holds a frame, the loop stops and later samples wait in the FIFO behind it.
    while (encoder.pending.empty() && int(encoder.fifo.size()) >= AudioFrameBytes) {
        const int size = encodeFrame(encoder);
        // A size of 0 appends nothing and keeps nothing.
        if (size > 0 && !destination.append(encoder.packet.data(), size))
            encoder.pending.assign(encoder.packet.begin(), encoder.packet.begin() + size);
    }
}

// The largest input slice whose output fits the resampler output area.
int sliceSamples(SwrContext *resampler, int rate, int remaining)
{
    // At 48000 Hz the first guess is 1984 × 48000 / 44100 = 2159 input samples, about 1984 output
    // samples; halving then covers samples the resampler still holds from earlier input.
    int samples = std::min<qint64>(remaining, std::max<qint64>(1, qint64(ResampledCapacitySamples - 64) * rate / AudioSampleRate));
    while (samples > 1 && swr_get_out_samples(resampler, samples) > ResampledCapacitySamples)
        samples /= 2;
    return samples;
}

} // namespace

// Every failure path still returns the context, with a null handle so that audioEncoderIsOpen
// reports false.
AudioEncoder *openAudioEncoder()
{
    auto *encoder = new AudioEncoder;
    const FdkAacLibrary *library = FdkAacLibrary::instance();
    if (!library)
        return encoder;
    encoder->library = library;
    HANDLE_AACENCODER handle = nullptr;
    if (library->open(&handle, 0, AudioChannels) != AACENC_OK) {
        QLOG_ERROR() << "AAC encoder unavailable";
        return encoder;
    }
    encoder->handle = std::unique_ptr<AACENCODER, EncoderHandleDeleter>(handle, EncoderHandleDeleter{library});
    AACENC_InfoStruct info = {};
    // Any failing step resets the handle, closing it through the deleter.
    if (!setParameters(*library, handle) || library->encode(handle, nullptr, nullptr, nullptr, nullptr) != AACENC_OK
        || library->info(handle, &info) != AACENC_OK) {
        QLOG_ERROR() << "AAC-ELD encoder did not open";
        encoder->handle.reset();
        return encoder;
    }
    // The config is copied out of the library's info structure.
    encoder->config = QByteArray(reinterpret_cast<const char *>(info.confBuf), int(info.confSize));
    encoder->fifo.reserve(2 * AudioFrameBytes);
    return encoder;
}

void encodeAudioSamples(AudioEncoder *encoder, const unsigned char *samples, int byteCount, unsigned char *destination,
                        int capacity, int *outLength, int inputSampleRate, int inputChannels,
                        std::vector<int> *frameSizes)
{
    if (!encoder || !encoder->handle)
        return;
    Destination out(destination, capacity, outLength, frameSizes);
    // A held-back frame goes out before anything newer; if it still does not fit, the call returns
    // here.
    if (!encoder->pending.empty()) {
        if (!out.append(encoder->pending.data(), int(encoder->pending.size())))
            return;
        encoder->pending.clear();
    }
    drainFrames(*encoder, out);

    // A call that only drains stops here.
    if (byteCount <= 0 || !samples || inputSampleRate <= 0 || inputChannels <= 0)
        return;
    // A source that changes its format gets a resampler of its own; reading
    // the new samples with the old format would garble them.
    if (!encoder->resampler || encoder->resamplerRate != inputSampleRate
        || encoder->resamplerChannels != inputChannels) {
        if (!createResampler(*encoder, inputSampleRate, inputChannels)) {
            QLOG_ERROR() << "Audio resampler unavailable for" << inputSampleRate << "Hz," << inputChannels << "channels";
            return;
        }
    }

    // Each input sample frame is one 4-byte float per channel, e.g. 8 bytes for stereo; a partial
    // frame at the end of byteCount is dropped by the division.
    const int frameBytes = inputChannels * 4;
    int remaining = byteCount / frameBytes;
    const unsigned char *input = samples;
    while (remaining > 0) {
        const int slice = sliceSamples(encoder->resampler.get(), inputSampleRate, remaining);
        const uint8_t *in[] = {input};
        uint8_t *resampled[] = {encoder->resampled.data()};
        // The input pointer moves by the slice after conversion, whatever the number of samples
        // produced.
        const int produced = swr_convert(encoder->resampler.get(), resampled, ResampledCapacitySamples, in, slice);
        input += slice * frameBytes;
        remaining -= slice;
        // Produced may be 0 while the resampler is still filling its delay.
        if (produced > 0) {
            // E.g. 1983 output samples become 1983 × 2 × 2 = 7932 bytes in the FIFO.
            const int bytes = produced * AudioChannels * 2;
            encoder->fifo.insert(encoder->fifo.end(), encoder->resampled.begin(), encoder->resampled.begin() + bytes);
            drainFrames(*encoder, out);
        }
    }
}

void closeAudioEncoder(AudioEncoder *encoder)
{
    // The unique_ptr members close the encoder handle and free the resampler.
    delete encoder;
}

bool audioEncoderIsOpen(const AudioEncoder *encoder)
{
    // True only when the library opened and accepted every setting.
    return encoder && encoder->handle;
}

QByteArray audioEncoderSpecificConfig(const AudioEncoder *encoder)
{
    return encoder ? encoder->config : QByteArray();
}

int audioEncoderQueuedBytes(const AudioEncoder *encoder)
{
    // Counts resampled bytes only, not a held-back encoded frame.
    return encoder ? int(encoder->fifo.size()) : 0;
}
