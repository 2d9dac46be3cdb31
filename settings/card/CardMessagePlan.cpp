// The message plan of tblCard: what each channel's row asks for, the room
// it takes on the card, the questions it needs, and the erase-then-write
// transfer of a plan.
#include "card/CardEngine.h"
#include "card/HeldMessages.h"
#include "card/CardText.h"

#include "core/ByteOrder.h"
#include "core/CardDataFile.h"
#include "card/CardImageWriter.h"
#include "card/CardInfo.h"
#include "store/Database.h"
#include "store/FileHelpers.h"
#include "store/Globals.h"
#include "store/MsgBox.h"
#include "store/Numbers.h"
#include "store/UiPort.h"
#include "store/WaveFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace mk::card {
namespace {

// The card header of the last refresh: the first 5120 bytes of ReadCard.dat,
// zeros where the file is short or missing.
QByteArray cardHeader()
{
    QByteArray h = cardInfoBytes(CardEngine::appFile(QStringLiteral("ReadCard.dat"))).left(int(pld::kHeaderSize));
    h.resize(int(pld::kHeaderSize), '\0');
    return h;
}

struct PlanRow {
    int no = 0;
    QString plan;
};
std::vector<PlanRow> planRows()
{
    std::vector<PlanRow> rows;
    sql::Statement st = gdbData.prepare(
        QStringLiteral("SELECT fldNo, fldWriteData FROM tblCard WHERE fldNo BETWEEN 101 AND 194 ORDER BY fldNo"));
    while (st.step())
        rows.push_back({st.columnInt(0), st.columnText(1)});
    return rows;
}

// Blocks no message can take: the header, the system blocks and the 8 kept
// for the unit's program.
constexpr int kReservedBlocks = 14;
constexpr int kProgramReserveBlocks = 8;
// The channel beside the program that no plan touches but that takes room.
constexpr int kUnplannedChannel = 95;

bool sameWord(const QString& a, const char* word) { return a.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }
bool isKeyword(const QString& plan)
{
    return sameWord(plan, "ERASE") || sameWord(plan, "READ") || sameWord(plan, "WRITE")
        || plan == QLatin1String("ERROR") || plan == QLatin1String("NOFILE");
}

} // namespace

std::int32_t CardEngine::checkMessages(CardAction iAction, bool fErase, const QString& sFolder, bool fAsk)
{
    const QByteArray hb = cardHeader();
    const auto* h = reinterpret_cast<const std::uint8_t*>(hb.constData());
    const std::uint32_t perBlock = pld::readU32le(h + pld::kOffBlockBytes);
    long long freeBlocks = (long long)pld::hdrChip1(h) + pld::hdrChip2(h) - pld::hdrBad(h) - kReservedBlocks;
    // The unplanned channel and a program image larger than its reserve take
    // room too.
    freeBlocks -= pld::hdrChannelBlocks(h, kUnplannedChannel);
    freeBlocks -= std::max(0, int(pld::hdrChannelBlocks(h, pld::kProgramChannel)) - kProgramReserveBlocks);
    long long totalMs = 0;
    bool confirm = false;
    const bool readRules = iAction == CardAction::ReadAllMessages;

    // Blocks a file of n samples takes; the header of a card that was not
    // read says nothing about its block size, so nothing can be planned.
    auto blocksOf = [perBlock](long n) { return ((long long)n + perBlock - 1) / perBlock; };
    auto update = [](int no, const QString& plan) {
        gdbData.exec(QStringLiteral("UPDATE tblCard SET fldWriteData = ?1 WHERE fldNo = ?2"), plan, no);
    };

    // One transaction for the whole plan: it is resolved completely or not at all.
    sql::Transaction tx(gdbData);
    for (const PlanRow& row : planRows()) {
        const int ch = row.no - 100;
        // Keywords are the plan's own words; a file name is never one.
        const QString plan = isKeyword(row.plan) ? row.plan : gfnsGetFullPath(row.plan);
        const bool holds = pld::hdrChannelBlocks(h, ch) > 0;
        const long long recordedMs = (long long)pld::hdrChannelLength(h, ch) * 2;
        auto eraseRule = [&] {
            if (holds) {
                ++stepCount;
                if (ch != 93 && ch != 94)
                    confirm = true;
            }
        };
        auto writeFile = [&](const QString& file, const QString& unusable) -> QString {
            const long n = messageLength(file);
            QString resolved = file;
            if (n > 0) {
                if (perBlock == 0)
                    throw CardDataError(QStringLiteral("カードのブロックサイズが読み込まれていません。"));
                freeBlocks -= blocksOf(n);
            } else {
                resolved = unusable;
            }
            ++stepCount;
            totalMs += n > 0 ? n / 8 : 0;
            return resolved;
        };
        if (sameWord(plan, "ERASE")) {
            eraseRule();
        } else if (sameWord(plan, "READ")) {
            if (holds) {
                ++stepCount;
                totalMs += recordedMs;
            }
            if (messageExists(messageIn(sFolder, messageName(ch))))
                confirm = true;
        } else if (sameWord(plan, "WRITE")) {
            const QString file = messageIn(sFolder, messageName(ch));
            const QString resolved = messageExists(file) ? writeFile(file, QStringLiteral("ERASE")) : QStringLiteral("ERASE");
            eraseRule();
            update(row.no, resolved);
        } else if (plan.isEmpty()) {
            if (iAction != CardAction::ReadAllMessages) {
                freeBlocks -= pld::hdrChannelBlocks(h, ch);
                totalMs += recordedMs;
            }
        } else {
            const QString resolved = messageExists(plan) ? writeFile(plan, QStringLiteral("ERROR")) : QStringLiteral("NOFILE");
            eraseRule();
            update(row.no, resolved == plan ? row.plan : resolved);
        }
    }

    tx.commit();

    auto answer = [fAsk](int msgNo, const QString& param = {}) { return !fAsk || gfniMsgBox(msgNo, param) == vbYes; };
    if (readRules) {
        if (totalMs == 0) {
            if (fAsk)
                gfniMsgBox(msgno::NoRecording);
            return kPlanNothing;
        }
        if (!confirm)
            return 0;
        return answer(msgno::OverwriteFolderSounds, sFolder) ? 0 : kActionCancelled;
    }
    if (freeBlocks < 0) {
        gfniMsgBox(msgno::RecordingTimeShort);
        return kPlanRoomShort;
    }
    if (fErase) {
        if (!confirm) {
            if (fAsk)
                ui().beep();
            return kPlanNothing;
        }
        return answer(msgno::EraseCardMessages) ? 0 : kActionCancelled;
    }
    if (!confirm)
        return 0;
    return answer(msgno::OverwriteCardMessages) ? 0 : kActionCancelled;
}

QString CardEngine::messageName(int ch) { return QStringLiteral("MSG_%1.wav").arg(ch, 2, 10, QLatin1Char('0')); }

QString CardEngine::messageFile(const QString& sFolder, int ch) { return sFolder + messageName(ch); }

QString CardEngine::messageIn(const QString& sFolder, const QString& name) const
{
    // A copy's folder holds no message file to look for in other letter cases.
    if (held_)
        return sFolder + name;
    return findInFolder(sFolder, name);
}

bool CardEngine::messageExists(const QString& file) const
{
    return (held_ && held_->find(file)) || gfnfFileExists(file);
}

long CardEngine::messageLength(const QString& file) const
{
    if (const auto bytes = held_ ? held_->find(file) : std::nullopt)
        return gfnlGetWaveLength(*bytes);
    return gfnlGetWaveLength(file);
}

std::int32_t CardEngine::writeMessage(int ch, const QString& file)
{
    if (const auto bytes = held_ ? held_->find(file) : std::nullopt)
        return control_.writeMessageBytes(ch, *bytes);
    return control_.WriteMessage(ch, file);
}

QString findInFolder(const QString& sFolder, const QString& name)
{
    const QString exact = sFolder + name;
    if (QFileInfo::exists(exact) || sFolder.isEmpty())
        return exact;
    const QStringList entries = QDir(sFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return sFolder + e;
    return exact;
}

std::int32_t CardEngine::writeMessages()
{
    const QByteArray hb = cardHeader();
    const auto* h = reinterpret_cast<const std::uint8_t*>(hb.constData());
    const std::vector<PlanRow> rows = planRows();
    std::int32_t r = 0;
    QString text;
    auto transfer = [&](int ch, const QString& what, const QString& file) {
        lastLength = 0;
        text = QStringLiteral("メッセージ") + fullWidthNumber(ch) + what;
        stepWorking(-1, text + QStringLiteral("中"));
        r = writeMessage(ch, file);
        if (r == 0)
            toStep(currentStep + 1);
        host_.processEvents();
        return r == 0 && !gfCancel;
    };
    bool go = true;
    // The erasures and writes share one journal cycle on the card: its header
    // is written, and the blocks they replace erased, once for all of them.
    control_.beginMessageBatch();
    struct BatchEnd {
        CardControl& control;
        bool ended = false;
        std::int32_t end() { return ended = true, control.endMessageBatch(); }
        ~BatchEnd()
        {
            if (!ended)
                control.endMessageBatch();
        }
    } batch{control_};
    for (const PlanRow& row : rows) {
        const int ch = row.no - 100;
        if (gfnsGetFullPath(row.plan).isEmpty() || pld::hdrChannelBlocks(h, ch) == 0)
            continue;
        if (!(go = transfer(ch, QStringLiteral("ｃｈの消去"), eraseName())))
            break;
    }
    if (go) {
        for (const PlanRow& row : rows) {
            const QString plan = gfnsGetFullPath(row.plan);
            if (plan.isEmpty() || sameWord(plan, "ERASE") || plan == QLatin1String("ERROR")
                || plan == QLatin1String("NOFILE"))
                continue;
            if (!transfer(row.no - 100, QStringLiteral("ｃｈの書き込み"), plan))
                break;
        }
    }
    // What the messages before a failure or a cancel wrote stays.
    if (const std::int32_t e = batch.end(); e != 0 && r == 0) {
        r = e;
        gfCancel = false;
    }
    if (gfCancel) {
        gfCancel = false;
        return kActionCancelled;
    }
    if (r != 0)
        showCardError(r, failedText(text), true);
    return r;
}

} // namespace mk::card
