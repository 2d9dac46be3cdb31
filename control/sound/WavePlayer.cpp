/*
 * Gives WaveFilePlayer a Qt face: a timer started by a successful Open and stopped by Close drives
 * tick(), which turns the player's state into signals.
 */
#include "sound/WavePlayer.h"

#include "sound/SystemSink.h"

namespace mk::sound {

WavePlayer::WavePlayer(QObject* parent) : WavePlayer(makeSystemSink(), parent) {}

WavePlayer::WavePlayer(std::unique_ptr<AudioSink> sink, QObject* parent)
    : QObject(parent), sink_(std::move(sink)), player_(*sink_)
{
    timer_.setInterval(kUpdateIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &WavePlayer::tick);
}

WavePlayer::~WavePlayer() { player_.close(); }

int WavePlayer::Open(const QString& path)
{
    timer_.stop();
    const int r = player_.open(path.toStdString());
    if (r == 0)
        timer_.start();
    return r;
}

int WavePlayer::Play() { return player_.play(0); }

int WavePlayer::Stop()
{
    // Asked before stop(), which clears the playing state; stopping an idle player therefore emits
    // no Done.
    const bool wasPlaying = player_.mode() == WaveFilePlayer::kModePlaying;
    const int r = player_.stop();
    // Queued, so Done reaches its handlers only after Stop has returned to its caller.
    if (wasPlaying)
        QMetaObject::invokeMethod(this, [this] { emit Done(); }, Qt::QueuedConnection);
    return r;
}

void WavePlayer::Close()
{
    timer_.stop();
    player_.close();
}

qint32 WavePlayer::Position() { return player_.positionMs(); }
qint32 WavePlayer::Length() const { return player_.lengthMs(); }
qint32 WavePlayer::Mode() { return player_.mode(); }

void WavePlayer::tick()
{
    if (!player_.isOpen())
        return;
    // The player steps before StatusUpdate goes out, so on the last step a handler already sees
    // the stopped mode and the end position, and Done comes after it.
    const bool ended = player_.tick();
    emit StatusUpdate();
    if (ended)
        emit Done();
}

} // namespace mk::sound
