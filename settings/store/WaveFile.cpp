#include "store/WaveFile.h"

#include "store/ErrorReport.h"
#include "store/FileHelpers.h"

#include "sound/RiffReader.h"

#include <QFile>

#include <cerrno>

namespace {

// Only the beginning of a file is searched for its "fact" chunk.
constexpr std::uint64_t kFactWindow = 65536;

long waveLength(const mk::sound::ByteSource& src)
{
    using namespace mk::sound;
    const RiffInfo info = readRiff(src);
    if (info.status == RiffStatus::ReadError) {
        gsbErrorMsg({}, false, mk::failureFromErrno(EIO));
        return -1;
    }
    if (info.status != RiffStatus::Ok || info.chunks.empty())
        return 0;
    if (QString::fromLatin1(info.chunks.front().name()).trimmed() != QLatin1String("fmt"))
        return 0;
    if (!info.format)
        return 0;
    const WaveFormat& f = *info.format;
    if (f.formatTag != kFormatMuLaw || f.sampleRate != 8000 || f.bitsPerSample != 8 || f.channels != 1)
        return 0;

    const Chunk* fact = nullptr;
    for (const Chunk& c : info.chunks)
        if (c.name() == "fact" && c.headerOffset + 4 <= kFactWindow) {
            fact = &c;
            break;
        }
    if (!fact)
        return 0;
    if (fact->dataOffset + 4 > kFactWindow) {
        gsbErrorMsg({}, false, {9, QStringLiteral("インデックスが有効範囲にありません。")});
        return -1;
    }
    if (!info.factSamples || fact->truncated || fact->size < 4)
        return 0;
    // A data chunk cut short by the end of the file: the message would not
    // be what its count says.
    if (const Chunk* data = info.data(); data && data->truncated)
        return 0;
    if (*info.factSamples >= 0x80000000u) {
        gsbErrorMsg({}, false, {6, QStringLiteral("オーバーフローしました。")});
        return -1;
    }
    return static_cast<long>(*info.factSamples);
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
