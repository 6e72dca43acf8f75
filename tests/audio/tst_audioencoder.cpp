/*
 * Tests the audio encoder wrapper: loading its library at run time, the specific config it
 * reports, and encodeAudioSamples fed with a generated 1000 Hz tone at several rates, channel
 * counts, packet sizes and destination capacities. encodeTone pushes each packet and then drains
 * with empty calls until a call yields no bytes, and Output cuts each call's destination into
 * frames by the sizes the encoder reported. dominantOf decodes those frames and measures the
 * strongest frequency, which shows that the audio came through intact and not just that bytes came
 * out.
 */
#include "AacEldDecoder.h"
#include "AudioEncoder.h"
#include "FdkAacLibrary.h"
#include "ToneAnalyser.h"
#include "ToneSignal.h"

#include <QtTest>

#include <memory>
#include <numeric>
#include <vector>

namespace {

// Lets unique_ptr close the encoder through closeAudioEncoder, so each test's encoder is closed on
// scope exit even when a QVERIFY returns early.
struct Closer {
    void operator()(AudioEncoder *encoder) const { closeAudioEncoder(encoder); }
};
using Encoder = std::unique_ptr<AudioEncoder, Closer>;

// Everything the encoder handed out, split at the frame sizes it reported.
struct Output {
    QList<QByteArray> frames;
    bool splitOk = true;

    // Lays the reported sizes end to end from offset 0; for example sizes {300, 280} with length
    // 580 give two frames, while length 600 would set splitOk false, and it stays false for later
    // calls.
    void take(const std::vector<unsigned char> &destination, int length, const std::vector<int> &sizes)
    {
        int offset = 0;
        for (int size : sizes) {
            frames.append(QByteArray(reinterpret_cast<const char *>(destination.data()) + offset, size));
            offset += size;
        }
        splitOk = splitOk && offset == length;
    }
};

// Feeds frames of tone in packets of packetFrames through a destination of
// the given capacity, draining with empty calls as a small destination needs.
Output encodeTone(AudioEncoder *encoder, int rate, int channels, int totalFrames, int packetFrames, int capacity,
                  int *largestLength = nullptr)
{
    Output out;
    std::vector<unsigned char> destination(static_cast<size_t>(capacity));
    std::vector<int> sizes;
    // sizes is cleared on every call, so a call that produces nothing adds no frames; the byte
    // count is returned to drive the drain loop.
    auto call = [&](const QByteArray &pcm) {
        int length = 0;
        sizes.clear();
        encodeAudioSamples(encoder, reinterpret_cast<const unsigned char *>(pcm.constData()), pcm.size(),
                           destination.data(), capacity, &length, rate, channels, &sizes);
        out.take(destination, length, sizes);
        if (largestLength)
            *largestLength = qMax(*largestLength, length);
        return length;
    };
    for (int done = 0; done < totalFrames; done += packetFrames) {
        // The last packet is cut to the frames that remain, and done is passed on so each packet
        // continues the tone from where the previous one stopped.
        call(toneFloat(1000, rate, channels, qMin(packetFrames, totalFrames - done), done));
        // Empty calls flush what a small destination could not take before the next packet
        // arrives.
        while (call(QByteArray()) > 0) {
        }
    }
    return out;
}

double dominantOf(const QList<QByteArray> &frames, int *badFrames)
{
    AacEldDecoder decoder;
    std::vector<float> pcm;
    *badFrames = 0;
    for (const QByteArray &frame : frames) {
        // Any frame that does not decode to exactly AudioFrameSamples counts as bad.
        if (decoder.decode(frame, &pcm) != AudioFrameSamples)
            ++*badFrames;
    }
    // Needs one full analysis block after the 4096 skipped samples; with less it returns 0, which
    // fails the frequency check.
    if (pcm.size() < size_t(ToneAnalyser::BlockSamples) + 4096)
        return 0;
    ToneAnalyser analyser;
    // Past the encoder's start-up.
    return analyser.dominantFrequency(pcm.data() + 4096, AacEldDecoder::SampleRate);
}

} // namespace

class AudioEncoderTest : public QObject
{
    Q_OBJECT

private slots:
    // The encoder library is opened at run time; a missing library, or a
    // library without its functions, leaves no encoder rather than a crash.
    void theLibraryIsLoadedAtRunTime()
    {
        // A path that does not exist and a real library without the encoder's functions must both
        // fail to load.
        QVERIFY(!FdkAacLibrary::load("libcastwell-no-such-library.so.2"));
        QVERIFY(!FdkAacLibrary::load("libz.so.1"));
        const FdkAacLibrary *library = FdkAacLibrary::instance();
        QVERIFY(library);
        QVERIFY(library->open && library->setParam && library->encode && library->info && library->close);
        // instance hands out the same loaded library each time.
        QCOMPARE(FdkAacLibrary::instance(), library);
    }

    void opensAsAacEld()
    {
        Encoder encoder(openAudioEncoder());
        QVERIFY(audioEncoderIsOpen(encoder.get()));
        QCOMPARE(audioEncoderSpecificConfig(encoder.get()), AacEldDecoder::specificConfig());
    }

    void everySampleIsEncodedWhateverThePacketSize_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("packetFrames");
        QTest::newRow("44.1 kHz stereo, 10 ms") << 44100 << 2 << 441;
        QTest::newRow("48 kHz stereo, 20 ms") << 48000 << 2 << 960;
        QTest::newRow("48 kHz stereo, 100 ms") << 48000 << 2 << 4800;
        QTest::newRow("48 kHz mono, 10 ms") << 48000 << 1 << 480;
        QTest::newRow("96 kHz stereo, 50 ms") << 96000 << 2 << 4800;
        // 88200 frames are the whole two seconds at 44100 Hz in a single packet.
        QTest::newRow("44.1 kHz stereo, all in one call") << 44100 << 2 << 88200;
    }

    void everySampleIsEncodedWhateverThePacketSize()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, packetFrames);
        Encoder encoder(openAudioEncoder());
        const int totalFrames = 2 * rate;
        const Output out = encodeTone(encoder.get(), rate, channels, totalFrames, packetFrames, 65536);
        QVERIFY(out.splitOk);
        // Two seconds at 44100 Hz are 183.75 frames; the resampler and the
        // encoder hold back a few milliseconds at most.
        QVERIFY2(out.frames.size() >= 180 && out.frames.size() <= 184, qPrintable(QString::number(out.frames.size())));
        // After draining, less than one frame's worth of input may remain queued.
        QVERIFY(audioEncoderQueuedBytes(encoder.get()) < AudioFrameBytes);
        int bad = 0;
        const double hz = dominantOf(out.frames, &bad);
        QCOMPARE(bad, 0);
        // The decoded tone must lie within 5 Hz of 1000.
        QVERIFY2(qAbs(hz - 1000) < 5, qPrintable(QString::number(hz)));
    }

    void destinationCapacityIsNeverExceeded_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::newRow("one frame's room") << AudioMaxFrameBytes;
        QTest::newRow("datagram payload") << 2036;
        QTest::newRow("barely one frame") << 400;
    }

    void destinationCapacityIsNeverExceeded()
    {
        QFETCH(int, capacity);
        Encoder reference(openAudioEncoder());
        // Reference run with a 64 KiB destination and the same input, for comparison with the
        // limited runs.
        const Output all = encodeTone(reference.get(), 48000, 2, 96000, 9600, 65536);

        Encoder encoder(openAudioEncoder());
        int largest = 0;
        // 200 ms packets: far more than fits at once.
        const Output limited = encodeTone(encoder.get(), 48000, 2, 96000, 9600, capacity, &largest);
        // No call ever reported more bytes than the destination could hold.
        QVERIFY(largest <= capacity);
        QVERIFY(limited.splitOk);
        // Nothing lost, nothing split: the same frames, byte for byte.
        QCOMPARE(limited.frames, all.frames);
    }

    void lessThanAFrameWaitsForMore()
    {
        Encoder encoder(openAudioEncoder());
        std::vector<unsigned char> destination(4096);
        int length = 0;
        const QByteArray first = toneFloat(1000, 44100, 2, 300);
        encodeAudioSamples(encoder.get(), reinterpret_cast<const unsigned char *>(first.constData()), first.size(),
                           destination.data(), int(destination.size()), &length, 44100, 2);
        // 300 frames are less than one encoder frame, so nothing comes out yet and the input waits
        // in the queue.
        QCOMPARE(length, 0);
        QVERIFY(audioEncoderQueuedBytes(encoder.get()) > 0);
        // 441 more frames continue from frame 300; together they complete exactly one encoded
        // frame, and length equals its size.
        const QByteArray second = toneFloat(1000, 44100, 2, 441, 300);
        std::vector<int> sizes;
        encodeAudioSamples(encoder.get(), reinterpret_cast<const unsigned char *>(second.constData()), second.size(),
                           destination.data(), int(destination.size()), &length, 44100, 2, &sizes);
        QCOMPARE(int(sizes.size()), 1);
        QCOMPARE(length, sizes.front());
        QVERIFY(audioEncoderQueuedBytes(encoder.get()) < AudioFrameBytes);
    }
};

QTEST_GUILESS_MAIN(AudioEncoderTest)
#include "tst_audioencoder.moc"
