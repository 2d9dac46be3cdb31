#include "sound/MessageWave.h"

namespace mk::sound {

std::optional<PlayableMessage> playableMessage(const RiffInfo& info)
{
    if (info.status != RiffStatus::Ok || info.chunks.empty())
        return std::nullopt;
    const Chunk& fmt = info.chunks.front();
    if (fmt.name() != "fmt " || fmt.size < 16 || fmt.truncated || !info.format)
        return std::nullopt;
    const WaveFormat& w = *info.format;
    if (w.formatTag != kFormatMuLaw || w.channels != 1 || w.sampleRate != 8000 || w.bitsPerSample != 8)
        return std::nullopt;
    // The count the list shows. 0 plays nothing; from 0x80000000 it is no
    // length a message can have.
    const Chunk* fact = info.find("fact");
    if (!fact || fact->truncated || fact->size < 4 || fact->dataOffset + 4 > kFactWindow || !info.factSamples
        || *info.factSamples == 0 || *info.factSamples >= 0x80000000u)
        return std::nullopt;
    // The bytes the card takes: the first "data" met, and after "fact" only
    // "data" itself; a chunk cut short on the way hides what follows it.
    for (size_t i = 1; i < info.chunks.size(); ++i) {
        const Chunk& c = info.chunks[i];
        const Chunk* data = nullptr;
        if (c.name() == "data")
            data = &c;
        else if (c.truncated)
            return std::nullopt;
        else if (c.name() == "fact") {
            if (i + 1 >= info.chunks.size() || info.chunks[i + 1].name() != "data")
                return std::nullopt;
            data = &info.chunks[i + 1];
        }
        if (!data)
            continue;
        if (data->truncated)
            return std::nullopt;
        return PlayableMessage{*info.factSamples, data->dataOffset, data->size};
    }
    return std::nullopt;
}

} // namespace mk::sound
