/*
 * Makes the sound file player, starts a file on it and words the error box; a code other than 0
 * from startFile is what showFilePlayError takes.
 */
#include "card/ui/FilePlayer.h"

#include "store/UiPort.h"

namespace mk::card {

SoundOutput& fileSoundOutput()
{
    static SoundOutput output;
    return output;
}

sound::WavePlayer* newFilePlayer(QObject* parent)
{
    if (fileSoundOutput())
        return new sound::WavePlayer(fileSoundOutput()(), parent);
    return new sound::WavePlayer(parent);
}

int startFile(sound::WavePlayer& player, const QString& path)
{
    int r = player.Open(path);
    if (r == 0)
        r = player.Play();
    // Play can fail after Open has succeeded, so the file is released here.
    if (r != 0)
        player.Close();
    return r;
}

void showFilePlayError(int code, const QString& caption)
{
    MsgBoxRequest b;
    b.text = QStringLiteral("音声ファイルを再生できません。（エラー %1）").arg(code);
    b.caption = caption;
    b.icon = MsgIcon::Critical;
    ui().messageBox(b);
}

} // namespace mk::card
