/*
 * Plays mu-law bytes as 16-bit samples on a Qt audio device. Callers only queue decoded samples
 * under the mutex; a timer on a dedicated sound thread moves them to the device and publishes how
 * many were played. Opening, pausing, resuming, resetting and closing are run on that thread while
 * the caller waits, so the device is touched from one thread.
 */
#include "sound/QtAudioSink.h"

#include "sound/MuLaw.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QByteArray>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <mutex>

namespace mk::sound {

namespace {
constexpr int kFeedIntervalMs = 10;
}

// Everything that touches the QAudioSink runs on the sound thread.
struct QtAudioSink::Impl {
    QThread thread;
    QObject* home = nullptr;   // lives on the sound thread
    QAudioSink* sink = nullptr;
    QIODevice* io = nullptr;
    QTimer* feed = nullptr;
    uint32_t rate = 0;
    uint64_t toDevice = 0;   // samples handed to the device since start

    std::mutex m;             // guards what the callers share below
    QByteArray pending;       // decoded samples not yet taken by the device
    bool open = false;
    bool paused = false;
    // Set by pump and then answered by each write until the next successful open; a reset leaves
    // it in place.
    int32_t failure = 0;
    uint64_t written = 0;     // samples written since open or reset
    std::atomic<uint64_t> played{0};

    // A blocking call queued to the current thread would deadlock, hence the direct call. Do not
    // hold m when calling this: several of the functions passed in lock it, and the caller waits
    // for them.
    template <typename F>
    void onSoundThread(F f)
    {
        if (QThread::currentThread() == &thread)
            f();
        else
            QMetaObject::invokeMethod(home, f, Qt::BlockingQueuedConnection);
    }

    void ensureThread()
    {
        if (home)
            return;
        thread.setObjectName(QStringLiteral("sound output"));
        // Made once and kept across closes. It has no parent, since an object with one cannot be
        // moved to another thread; queued calls to it run in the sound thread's event loop.
        home = new QObject;
        home->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, home, &QObject::deleteLater);
        thread.start();
    }

    // Sound thread: (re)starts the device empty.
    void startDevice()
    {
        io = sink->start();
        toDevice = 0;
        played = 0;
        // A reset during a pause comes through here, so the new start has to be suspended again.
        if (paused)
            sink->suspend();
    }

    // Sound thread, every few ms: moves samples to the device and follows
    // what it has played.
    void pump()
    {
        if (!sink)
            return;
        std::lock_guard l(m);
        // An underrun only means that the queue ran dry, so it does not count as a failure.
        if (sink->error() != QAudio::NoError && sink->error() != QAudio::UnderrunError) {
            failure = kSinkError;
            return;
        }
        if (io && !pending.isEmpty()) {
            // Rounded down to whole 2-byte samples: 641 free bytes allow 640. A failed write's -1
            // becomes -2 below and counts as nothing taken.
            const qsizetype room = sink->bytesFree() & ~qsizetype(1);
            const qsizetype n = std::min(room, pending.size());
            if (n > 0) {
                const qint64 took = io->write(pending.constData(), n) & ~qint64(1);
                if (took > 0) {
                    pending.remove(0, took);
                    toDevice += uint64_t(took) / 2;
                }
            }
        }
        // 250000 microseconds at 8000 Hz are 2000 samples. One mu-law byte is one sample, so this
        // is also the count of bytes played.
        uint64_t heard = uint64_t(sink->processedUSecs()) * rate / 1000000;
        if (pending.isEmpty() && sink->state() == QAudio::IdleState)
            heard = toDevice;   // drained: all of it has been heard
        // The device's clock must not report more than it was given.
        played = std::min(heard, toDevice);
    }

    void closeDevice()
    {
        // Runs on the sound thread, where the timer and sink were made. The timer goes first
        // because its callback uses the sink; io belongs to the sink and is only forgotten.
        if (feed) {
            delete feed;
            feed = nullptr;
        }
        if (sink) {
            sink->stop();
            delete sink;
            sink = nullptr;
            io = nullptr;
        }
    }
};

QtAudioSink::QtAudioSink() : d_(std::make_unique<Impl>()) {}

QtAudioSink::~QtAudioSink()
{
    // No home means the thread was never started. Otherwise the device is closed while the event
    // loop still runs, and the wait is needed because a QThread must not be destroyed while
    // running.
    if (d_->home) {
        d_->onSoundThread([this] { d_->closeDevice(); });
        d_->thread.quit();
        d_->thread.wait();
    }
}

int32_t QtAudioSink::open(uint32_t sampleRate)
{
    // An earlier output is dropped even if this open then fails; the answer for a sink that was
    // not open is ignored.
    close();
    if (sampleRate == 0)
        return kSinkBadFormat;
    d_->ensureThread();
    int32_t result = kSinkOk;
    d_->onSoundThread([&] {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            result = kSinkNoDevice;
            return;
        }
        QAudioFormat format;
        format.setSampleRate(int(sampleRate));
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) {
            result = kSinkBadFormat;
            return;
        }
        d_->sink = new QAudioSink(device, format);
        d_->rate = sampleRate;
        {
            std::lock_guard l(d_->m);
            d_->pending.clear();
            d_->written = 0;
            d_->failure = 0;
            d_->paused = false;
        }
        d_->startDevice();
        // start() reports trouble through error(), so the half-made device is torn down before the
        // timer exists.
        if (d_->sink->error() != QAudio::NoError) {
            d_->closeDevice();
            result = kSinkError;
            return;
        }
        d_->feed = new QTimer;
        d_->feed->setInterval(kFeedIntervalMs);
        // The timer is created on the sound thread, so its timeouts call pump there.
        QObject::connect(d_->feed, &QTimer::timeout, [this] { d_->pump(); });
        d_->feed->start();
        std::lock_guard l(d_->m);
        // Set last: until the device and its timer are ready, write answers kSinkInvalidHandle.
        d_->open = true;
    });
    return result;
}

int32_t QtAudioSink::write(const uint8_t* data, size_t count)
{
    std::lock_guard l(d_->m);
    if (!d_->open)
        return kSinkInvalidHandle;
    if (d_->failure)
        return d_->failure;
    // Each byte grows the queue by two: 160 bytes add 320. The write pointer is taken after the
    // resize, which may move the buffer. Nothing waits for the device here, so the queue has no
    // upper limit.
    const qsizetype at = d_->pending.size();
    d_->pending.resize(at + qsizetype(count) * 2);
    decodeMuLaw(data, count, reinterpret_cast<int16_t*>(d_->pending.data() + at));
    d_->written += count;
    return kSinkOk;
}

int32_t QtAudioSink::pause()
{
    if (!isOpen())
        return kSinkInvalidHandle;
    d_->onSoundThread([this] {
        d_->paused = true;
        if (d_->sink)
            d_->sink->suspend();
    });
    return kSinkOk;
}

int32_t QtAudioSink::resume()
{
    if (!isOpen())
        return kSinkInvalidHandle;
    d_->onSoundThread([this] {
        d_->paused = false;
        if (d_->sink)
            d_->sink->resume();
    });
    return kSinkOk;
}

int32_t QtAudioSink::reset()
{
    if (!isOpen())
        return kSinkInvalidHandle;
    // pump runs on this same thread, so it cannot send old samples between the clearing and the
    // restart.
    d_->onSoundThread([this] {
        {
            std::lock_guard l(d_->m);
            d_->pending.clear();
            d_->written = 0;
        }
        if (d_->sink) {
            d_->sink->stop();
            d_->startDevice();
        }
    });
    return kSinkOk;
}

int32_t QtAudioSink::close()
{
    if (!isOpen())
        return kSinkInvalidHandle;
    d_->onSoundThread([this] {
        d_->closeDevice();
        std::lock_guard l(d_->m);
        d_->open = false;
        d_->pending.clear();
    });
    return kSinkOk;
}

bool QtAudioSink::isOpen()
{
    std::lock_guard l(d_->m);
    return d_->open;
}

// Atomic, so no lock is needed. The figure is as of the last pump and stays readable after a
// close, until the next device start zeroes it.
uint64_t QtAudioSink::bytesPlayed() { return d_->played; }

} // namespace mk::sound
