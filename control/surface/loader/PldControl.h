#pragma once
// The card reader/writer control as the settings program reaches it: the
// program does not link the control library but loads it when a card screen
// or a version window first needs it (createPldControl), and calls it only
// through this interface. Names and results are those of Pld_MkEnl.
#include "core/MessageBytes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <span>

class QObject;

namespace mk {

class PldControl {
public:
    virtual ~PldControl() = default;

    // The control object itself (its name, its parent).
    virtual QObject* qobject() = 0;

    virtual bool Enabled() const = 0;
    virtual void setEnabled(bool on) = 0;
    virtual void setUpDateInterval(qint32 ms) = 0;
    virtual void setAutoRead(bool on) = 0;
    virtual qint32 ActionMode() const = 0;
    virtual bool CheckCard() const = 0;
    virtual void setCheckCard(bool on) = 0;
    virtual void setCheckInterval(qint32 ms) = 0;
    virtual QString MyVersion() const = 0;
    virtual QString DriverVersion() const = 0;
    virtual QString PldCpuVersion() = 0;
    // What is wrong in the reader's configuration, for the debug log.
    virtual QStringList readerNotes() const = 0;
    virtual bool Dozeward() const = 0;
    virtual void setDozeward(bool on) = 0;

    virtual QString ErrorMessage(qint32 lErrorNo) const = 0;
    virtual qint32 ReadCardData(const QString& pszFileName) = 0;
    virtual qint32 StopMessage() = 0;
    virtual qint32 Format() = 0;
    virtual qint32 ReadMessage(short iCh, const QString& pszFileName) = 0;
    virtual qint32 WriteMessage(short iCh, const QString& pszFileName) = 0;
    virtual qint32 PlayMessage(short iCh, short iSpeed) = 0;
    virtual qint32 Repair(qint32 lError) = 0;
    // `pMode` points at the twelve area flags.
    virtual qint32 WriteCardData(const QString& pszFileName, const int16_t* pMode, bool bVercheck) = 0;
    virtual qint32 GetCardError() = 0;
    virtual qint32 SaveTotalData(const QString& pszFileName, const QString& pszOutDate) = 0;
    virtual qint32 EraseMessage(short iCh) = 0;
    virtual qint32 readMessageBytes(short iCh, pld::MessageBytes& wav) = 0;
    virtual qint32 writeMessageBytes(short iCh, std::span<const std::uint8_t> wav) = 0;
    virtual void setStagedFiles(bool on) = 0;
    virtual void beginMessageBatch() = 0;
    virtual qint32 endMessageBatch() = 0;

    // The events StatusChange and PositionChange, delivered to the handler
    // while the control lives; an empty handler stops them.
    virtual void onStatusChange(std::function<void(qint32 lStatus)> handler) = 0;
    virtual void onPositionChange(std::function<void(qint32 lPosition, qint32 lTotalLength)> handler) = 0;
};

// Loads the control library if it is not yet; false when it cannot be
// loaded, and *why then says why. A failed load is tried again next time.
bool loadPldControl(QString* why = nullptr);

// A new control, made by the control library (loaded if it is not yet).
// parent (may be null) owns it as a QObject; without one the caller deletes
// it. nullptr when the library cannot be loaded; *why then says why.
PldControl* createPldControl(QObject* parent, QString* why = nullptr);

// For the program's end on a termination signal, where the controls stay in
// place: ends the standby guard when a control wanted one, as the last
// control going away would. Does nothing while the library is not loaded.
void endPldStandbyGuard();

// The library's file, for messages.
inline constexpr const char* kPldControlLibrary = "libPld_MkEnl.so.1";

} // namespace mk
