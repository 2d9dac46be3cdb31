#include "store/WaveFile.h"

#include "store/ErrorReport.h"
#include "store/FileHelpers.h"

#include "sound/MessageWave.h"

#include <QFile>

#include <cerrno>

namespace {

long waveLength(const mk::sound::ByteSource& src)
{
    using namespace mk::sound;
    const RiffInfo info = readRiff(src);
    if (info.status == RiffStatus::ReadError) {
        gsbErrorMsg({}, false, mk::failureFromErrno(EIO));
        return -1;
    }
    // The card's own rule: a file shown with a length is one a write takes.
    if (const auto message = playableMessage(info))
        return static_cast<long>(message->samples);
    // Two counts that cannot be read as a length are reported: one cut by the
    // end of the searched window, and one too large to hold.
    const Chunk* fact = info.find("fact");
    if (fact && fact->headerOffset + 4 <= kFactWindow && fact->dataOffset + 4 > kFactWindow) {
        gsbErrorMsg({}, false, {9, QStringLiteral("インデックスが有効範囲にありません。")});
        return -1;
    }
    if (info.factSamples && *info.factSamples >= 0x80000000u) {
        RiffInfo asIfSmall = info;
        asIfSmall.factSamples = 1;
        if (playableMessage(asIfSmall)) {
            gsbErrorMsg({}, false, {6, QStringLiteral("オーバーフローしました。")});
            return -1;
        }
    }
    return 0;
}

} // namespace

long gfnlGetWaveLength(const QString& sPath)
{
    using namespace mk::sound;
    if (sPath.isEmpty())
        return 0;
    FileSource src(QFile::encodeName(sPath).toStdString());
    if (!src.ok()) {
        // Missing: not usable. Any other access failure (a folder, no
        // permission) is a read failure, shown to nobody.
        return (src.error() == ENOENT || src.error() == ENOTDIR) ? 0 : -1;
    }
    return waveLength(src);
}

long gfnlGetWaveLength(std::span<const std::uint8_t> bytes) { return waveLength(mk::sound::BufferSource(bytes)); }
