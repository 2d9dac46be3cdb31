#pragma once
// The card reader/writer control: the object the settings program places on
// its card screen and version window. Every card operation is a method that
// returns a result code (0 = done); the events report card status, progress
// and mode. The module state behind it is shared by all instances.
#include "surface/loader/PldControl.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

namespace mk {

class Pld_MkEnl : public QObject, public PldControl {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(qint32 UpDateInterval READ UpDateInterval WRITE setUpDateInterval)
    Q_PROPERTY(bool AutoRead READ AutoRead WRITE setAutoRead)
    Q_PROPERTY(qint32 CardExists READ CardExists)
    Q_PROPERTY(qint32 ActionMode READ ActionMode)
    Q_PROPERTY(qint32 Position READ Position)
    Q_PROPERTY(qint32 Length READ Length)
    Q_PROPERTY(bool CheckCard READ CheckCard WRITE setCheckCard)
    Q_PROPERTY(qint32 CheckInterval READ CheckInterval WRITE setCheckInterval)
    Q_PROPERTY(QString MyVersion READ MyVersion)
    Q_PROPERTY(QString MyName READ MyName)
    Q_PROPERTY(QString DriverVersion READ DriverVersion)
    Q_PROPERTY(QString DriverName READ DriverName)
    Q_PROPERTY(qint32 CardStatus READ CardStatus)
    Q_PROPERTY(QString PldCpuVersion READ PldCpuVersion)
    Q_PROPERTY(bool Dozeward READ Dozeward WRITE setDozeward)
    Q_PROPERTY(qint32 Remain READ Remain)

public:
    explicit Pld_MkEnl(QObject* parent = nullptr);
    ~Pld_MkEnl() override;

    // Properties.
    bool Enabled() const override { return enabled_; }
    void setEnabled(bool on) override;
    qint32 UpDateInterval() const { return updateInterval_; }
    void setUpDateInterval(qint32 ms) override;
    bool AutoRead() const { return autoRead_; }
    void setAutoRead(bool on) override;
    qint32 CardExists();
    qint32 ActionMode() const override;
    qint32 Position() const;
    qint32 Length() const;
    bool CheckCard() const override { return checkCard_; }
    void setCheckCard(bool on) override;
    qint32 CheckInterval() const { return checkInterval_; }
    void setCheckInterval(qint32 ms) override;
    QString MyVersion() const override;
    QString MyName() const;
    QString DriverVersion() const override;
    QString DriverName() const;
    qint32 CardStatus() const { return cardStatus_; }
    QString PldCpuVersion() override;
    QStringList readerNotes() const override;
    bool Dozeward() const override { return dozeward_; }
    void setDozeward(bool on) override;
    qint32 Remain();

    // Parameterised properties.
    Q_INVOKABLE QString ErrorMessage(qint32 lErrorNo) const override;
    Q_INVOKABLE qint32 MessageTime(short iCh);

    // Methods.
    Q_INVOKABLE qint32 ReadCardData(const QString& pszFileName) override;
    Q_INVOKABLE qint32 StopMessage() override;
    Q_INVOKABLE qint32 Format() override;
    Q_INVOKABLE qint32 ReadMessage(short iCh, const QString& pszFileName) override;
    Q_INVOKABLE qint32 WriteMessage(short iCh, const QString& pszFileName) override;
    Q_INVOKABLE qint32 ByteToTime(qint32 lByteCount);
    Q_INVOKABLE qint32 PlayMessage(short iCh, short iSpeed) override;
    Q_INVOKABLE qint32 PauseMessage();
    Q_INVOKABLE qint32 Repair(qint32 lError) override;
    // `pMode` points at the twelve area flags.
    qint32 WriteCardData(const QString& pszFileName, const int16_t* pMode, bool bVercheck) override;
    Q_INVOKABLE qint32 WriteCardData(const QString& pszFileName, const QList<qint16>& pMode,
                                     bool bVercheck);
    Q_INVOKABLE qint32 GetCardError() override;
    Q_INVOKABLE qint32 SaveTotalData(const QString& pszFileName, const QString& pszOutDate) override;
    Q_INVOKABLE qint32 EraseMessage(short iCh) override;
    Q_INVOKABLE void AboutBox();

    // ReadMessage and WriteMessage with the message as the bytes of a .WAV
    // file in memory (channels 1-95): no file is made or read. A read adds
    // the bytes at the end of `wav`, and only when it returns 0.
    qint32 readMessageBytes(short iCh, pld::MessageBytes& wav) override;
    qint32 writeMessageBytes(short iCh, std::span<const std::uint8_t> wav) override;
    // ReadMessage, ReadCardData and SaveTotalData write into the host's
    // staging files: in place and not synced, because the host syncs a
    // folder of them at once before it renames them over the old files.
    void setStagedFiles(bool on) override { stagedFiles_ = on; }
    // WriteMessage and EraseMessage of channels 1-95 share one journal cycle
    // on the card until endMessageBatch, which writes what they hold (the
    // header, then the erasure of the blocks they replaced) and returns its
    // result. Any other card method writes it first.
    void beginMessageBatch() override;
    qint32 endMessageBatch() override;

    // A property put marks the control modified (the host may ask).
    bool isModified() const { return modified_; }
    void setModified(bool on) { modified_ = on; }

    // The last mode reported with ModeChange.
    qint32 reportedMode() const { return mlMode_; }
    bool updateTimerActive() const { return timer1_.isActive(); }
    bool checkTimerActive() const { return timer2_.isActive(); }

    QObject* qobject() override { return this; }
    void onStatusChange(std::function<void(qint32)> handler) override;
    void onPositionChange(std::function<void(qint32, qint32)> handler) override;

    // Where the About box comes from; the widgets part of the library sets it.
    static void setAboutBoxHandler(void (*handler)(Pld_MkEnl&));

public slots:
    // Tick of timer 1: mode and progress report.
    void onUpdateTimer();
    // Tick of timer 2: the card status poll.
    void onCheckTimer();

signals:
    void StatusChange(qint32 lStatus);
    void PositionChange(qint32 lPosition, qint32 lTotalLength);
    void ModeChange(qint32 lMode);
    // For the debug indicator: a mark lit (true) or back to white.
    void modeMarkChanged(bool lit);
    void statusMarkChanged(bool lit);

private:
    template <typename Work>
    qint32 runCardMethod(int32_t mode, bool resetProgress, int channel, Work work);
    void updateStatusAfter(qint32 result);
    void updateStatusAfterPlayback(qint32 result);
    void applyCheckCard();
    void startUpdateTimer();

    bool enabled_ = true;
    qint32 updateInterval_ = 250;
    bool autoRead_ = true;
    bool checkCard_ = false;
    qint32 checkInterval_ = 1000;
    qint32 cardStatus_ = 101;
    qint32 mlMode_ = 0;
    bool dozeward_ = false;
    bool modified_ = false;
    bool stagedFiles_ = false;
    QTimer timer1_;
    QTimer timer2_;
    QMetaObject::Connection statusHandler_;
    QMetaObject::Connection positionHandler_;
};

} // namespace mk
