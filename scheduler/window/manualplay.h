#pragma once

#include <QString>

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

// Stop, then open `name`. A failure of either leaves silence and is not
// reported, as for the scheduled plays.
void playNow(Player &player, const QString &name);

// Stop alone, ignoring a failure.
void stopNow(Player &player);

} // namespace corvane
