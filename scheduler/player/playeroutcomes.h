#pragma once

namespace corvane {

class MediaPlayer;
class PlayJournal;

// Makes each play's duty-log line say what the player made of it: the first
// samples reached the output, the file was missing, it failed (with the
// player's reason), or the player finished. Both programs that sound the
// calls, the window and the service, report this way.
void reportPlayOutcomes(MediaPlayer &player, PlayJournal &journal);

} // namespace corvane
