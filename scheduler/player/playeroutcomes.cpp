/*
 * Connects a MediaPlayer's outcome signals to a PlayJournal, so that sounding, missing, failed and
 * finished each call one journal method, with the entry and the reason joined into one text.
 */
#include "playeroutcomes.h"

#include "mediaplayer.h"
#include "playjournal.h"

namespace corvane {

void reportPlayOutcomes(MediaPlayer &player, PlayJournal &journal)
{
    // The journal is the context object, so these connections end when the journal is destroyed;
    // the sounding entry's name is not passed on.
    QObject::connect(&player, &MediaPlayer::entrySounding, &journal, [&journal] { journal.soundReachedOutput(); });
    QObject::connect(&player, &MediaPlayer::entryMissing, &journal, [&journal](const QString &entry) {
        journal.fileMissing(QStringLiteral("no such file: ") + entry);
    });
    QObject::connect(&player, &MediaPlayer::entryFailed, &journal,
                     [&journal](const QString &entry, const QString &reason) {
                         journal.playFailed(entry + QStringLiteral(": ") + reason);
                     });
    QObject::connect(&player, &MediaPlayer::finished, &journal, [&journal] { journal.playerFinished(); });
}

} // namespace corvane
