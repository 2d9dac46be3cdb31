#pragma once
// The file player of the settings program's screens: opens a WAV file,
// plays it without blocking, and reports through two signals: StatusUpdate
// every 250 ms while a file is open, and Done when a play has run to its
// end or a Stop has ended it.
#include "sound/AudioSink.h"
#include "sound/WaveFilePlayer.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace mk::sound {

class WavePlayer : public QObject {
    Q_OBJECT
public:
    static constexpr int kUpdateIntervalMs = 250;

    // Plays through the system's sound output.
    explicit WavePlayer(QObject* parent = nullptr);
    // Plays through `sink` (tests).
    explicit WavePlayer(std::unique_ptr<AudioSink> sink, QObject* parent = nullptr);
    ~WavePlayer() override;

    // 0, a sound-device number (1-99; 2: no sound output), or
    // kWaveFileMissing / kWaveFileFormat.
    int Open(const QString& path);
    // From the start; returns at once.
    int Play();
    // Stops where it is; Done follows from the event loop.
    int Stop();
    void Close();

    qint32 Position();
    qint32 Length() const;
    // WaveFilePlayer::Mode (526 playing).
    qint32 Mode();

public slots:
    // The 250 ms status step (public so tests can step it).
    void tick();

signals:
    void StatusUpdate();
    void Done();

private:
    std::unique_ptr<AudioSink> sink_;
    WaveFilePlayer player_;
    QTimer timer_;
};

} // namespace mk::sound
