/*
 * Stands in for the card hardware and the card screen, so that the engine can be driven from a
 * test without either. A test fills the public fields with results, statuses and answers, runs the
 * engine, and then compares what was recorded. On the card side most operations go through one
 * helper that logs the call as text and takes the next scripted result. On the screen side the
 * questions return preset fields and the notifications are stored or logged in order. The two
 * share no state, but the host can raise the global cancel flag while the engine works.
 */
#pragma once
// A scripted card control and a recording screen host for the card engine.
#include "card/CardEngine.h"
#include "store/Globals.h"

#include <QFile>
#include <QStringList>

#include <deque>
#include <map>

namespace mk::test {

// Keeps no model of a card: Format and Repair log and return a result but leave the statuses
// alone. A test that expects a changed status afterwards must queue it, as in {111, 0}.
class FakeCardControl : public mk::card::CardControl {
public:
    QStringList calls;
    // Queued by method, not by argument. With {0, 150} for ReadMessage the first call succeeds,
    // the second returns 150 whatever its channel, and later ones return 0 again.
    std::map<QString, std::deque<std::int32_t>> results;  // by method name; empty: 0
    std::deque<std::int32_t> statuses{0};                 // GetCardError answers; the last one repeats
    QByteArray cardImage;                                 // what ReadCardData writes
    bool enabled = true, checkCard = true;
    std::int32_t actionMode = 0;

    bool Enabled() const override { return enabled; }
    void setEnabled(bool on) override { enabled = on; }
    bool CheckCard() const override { return checkCard; }
    void setCheckCard(bool on) override { checkCard = on; }
    std::int32_t ActionMode() const override { return actionMode; }

    // Needs at least one entry, since the front of an empty queue is undefined. The query is not
    // logged, so expected call lists leave it out.
    std::int32_t GetCardError() override
    {
        const std::int32_t s = statuses.front();
        if (statuses.size() > 1)
            statuses.pop_front();
        return s;
    }
    // Writes the card image on success. A scripted failure leaves the file as it was.
    std::int32_t ReadCardData(const QString& file) override
    {
        const std::int32_t r = next(QStringLiteral("ReadCardData"), name(file));
        if (r == 0) {
            QFile f(file);
            if (f.open(QIODevice::WriteOnly))
                f.write(cardImage);
        }
        return r;
    }
    // The log line holds the file name, the flags joined by commas in their order, and the word
    // check at the end when it was asked for.
    std::int32_t WriteCardData(const QString& file, const mk::card::CardBlockFlags& flags, bool check) override
    {
        QStringList f;
        for (std::int16_t v : flags)
            f << QString::number(v);
        return next(QStringLiteral("WriteCardData"), name(file) + u' ' + f.join(u',') + (check ? " check" : ""));
    }
    std::int32_t EraseMessage(int ch) override { return next(QStringLiteral("EraseMessage"), QString::number(ch)); }
    std::int32_t WriteMessage(int ch, const QString& file) override
    {
        // A name that starts with a null character is logged as <erase>. The test for empty comes
        // first because front() needs a character.
        const QString what = !file.isEmpty() && file.front() == QChar(u'\0') ? QStringLiteral("<erase>") : name(file);
        return next(QStringLiteral("WriteMessage"), QString::number(ch) + u' ' + what);
    }
    // Unlike ReadCardData this leaves a file behind on failure too, holding "partial", so a test
    // can see what the caller does with it. On success the content names the channel, which shows
    // whether files were mixed up.
    std::int32_t ReadMessage(int ch, const QString& file) override
    {
        const std::int32_t r = next(QStringLiteral("ReadMessage"), QString::number(ch));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(r == 0 ? QByteArray("voice of channel ") + QByteArray::number(ch) : QByteArray("partial"));
        return r;
    }
    // Appends to the buffer without clearing it, and leaves it untouched on failure.
    std::int32_t readMessageBytes(int ch, pld::MessageBytes& wav) override
    {
        const std::int32_t r = next(QStringLiteral("readMessageBytes"), QString::number(ch));
        const QByteArray voice = QByteArray("voice of channel ") + QByteArray::number(ch);
        if (r == 0)
            wav.insert(wav.end(), voice.begin(), voice.end());
        return r;
    }
    // Logs the size in place of the bytes, so a test can check how much was handed over but not
    // the content.
    std::int32_t writeMessageBytes(int ch, std::span<const std::uint8_t> wav) override
    {
        return next(QStringLiteral("writeMessageBytes"), QStringLiteral("%1 <%2 bytes>").arg(ch).arg(wav.size()));
    }
    std::int32_t Format() override { return next(QStringLiteral("Format"), {}); }
    std::int32_t Repair(std::int32_t code) override { return next(QStringLiteral("Repair"), QString::number(code)); }
    std::int32_t SaveTotalData(const QString& file, const QString& date) override
    {
        return next(QStringLiteral("SaveTotalData"), name(file) + u' ' + date);
    }
    // Neither logged nor scriptable; it succeeds each time.
    std::int32_t StopMessage() override { return 0; }
    QString ErrorMessage(std::int32_t code) const override { return QStringLiteral("text %1").arg(code); }

private:
    // Keeps what follows the last slash, so expected lines do not depend on the folder of the test
    // run.
    static QString name(const QString& file) { return file.section(u'/', -1); }
    // Logs before it looks up the result, so failed calls appear as well. Without arguments the
    // line is the bare method name, with no trailing space. An exhausted or unset queue means
    // success.
    std::int32_t next(const QString& method, const QString& args)
    {
        calls << (args.isEmpty() ? method : method + u' ' + args);
        auto& q = results[method];
        if (q.empty())
            return 0;
        const std::int32_t r = q.front();
        q.pop_front();
        return r;
    }
};

// Values for the engine to read are set beforehand. Progress values go into fields rather than
// events, which keeps the event list short and independent of the number of reports.
class FakeScreenHost : public mk::card::CardScreenHost {
public:
    QStringList events;              // lock, refresh, close, progress open/close
    int dataCheckAnswer = 0;
    std::vector<mk::card::Finding> lastFindings;
    bool assignedOnly = false;
    bool stripZero = true;
    int maxValue = 0, lastValue = 0;
    bool over = false;
    bool everPast = false;  // some value passed Max
    QString projectName;
    int channel = 0;
    QString messageName;
    std::int32_t recordedMs = 0;
    QString file;
    QString folder;
    int cancelAtStep = -1;  // the cancel comes after this many more channels

    int selectedChannel() const override { return channel; }
    QString selectedMessageName() const override { return messageName; }
    std::int32_t selectedRecordedMs() const override { return recordedMs; }
    QString selectedFile() const override { return file; }
    QString pickFolder(int) override { return folder; }
    // Counts down once per call and raises the cancel flag when it passes zero: 0 cancels at the
    // first call, 2 at the third. It then rests at -1, so it fires once. The flag is global and is
    // not cleared here.
    void processEvents() override
    {
        if (cancelAtStep >= 0 && --cancelAtStep < 0)
            gfCancel = true;
    }

    // The refresh argument shows in the log when the form is enabled; a lock is logged the same
    // with or without it.
    void setFormEnabled(bool enabled, bool refresh) override
    {
        events << (enabled ? (refresh ? QStringLiteral("unlock+refresh") : QStringLiteral("unlock"))
                           : QStringLiteral("lock"));
    }
    void workingOpen(int max, const QString& text) override
    {
        maxValue = max;
        events << QStringLiteral("working %1 %2").arg(max).arg(text);
    }
    // The value may already be limited to the end of the bar, so overshoot is judged by the raw
    // value. The everPast flag stays set once a report went over, even if later ones do not.
    void workingValue(int value, bool o, int, int, int raw, int max) override
    {
        lastValue = value;
        over = o;
        everPast = everPast || raw > max;
    }
    void workingClose() override { events << QStringLiteral("working closed"); }
    void workingHide() override { events << QStringLiteral("working hidden"); }
    void closeScreen() override { events << QStringLiteral("close"); }
    void setProjectName(const QString& n) override { projectName = n; }
    bool assignedMessagesOnly() const override { return assignedOnly; }
    bool firstStripVisible() const override { return stripZero; }
    // Copies the findings for the test to inspect and returns the preset answer at once, as if the
    // user had chosen it.
    int showDataErrors(const std::vector<mk::card::Finding>& f, mk::card::CheckMode) override
    {
        lastFindings = f;
        events << QStringLiteral("data errors");
        return dataCheckAnswer;
    }
};

} // namespace mk::test
