#pragma once

#include <QString>

#include <functional>

namespace corvane {

class Player;
class ScheduleTable;

// What the manual-play label `labelNumber` sounds: Label1..Label7 the bugle
// calls by bare file name, Label8..Label12 the music paths (fields 45..49),
// Label13..Label17 the news paths (fields 50..54), used as they stand. The
// empty text for any other label.
QString manualPlayTarget(int labelNumber, const ScheduleTable &table);

// The question asked before a manual play.
QString manualPlayQuestion();

// The duty log's role of a manual play from label `labelNumber` (1..17):
// "手动 起床号", "手动 音乐一"; empty for any other label.
QString manualPlayRole(int labelNumber);

// Stop, then open `name`. A failure of either leaves silence and is not
// reported, as for the scheduled plays. `opening`, when given, runs between
// the stop and the open: where the play is reported to the duty log, so a
// word the player gives at once finds its play waiting.
void playNow(Player &player, const QString &name, const std::function<void()> &opening = {});

// Stop alone, ignoring a failure.
void stopNow(Player &player);

} // namespace corvane
