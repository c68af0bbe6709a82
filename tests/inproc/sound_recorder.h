// Which embedded sounds the program asked the system to play.
#pragma once

int slideSoundsPlayed();
int addedSoundsPlayed();
void forgetPlayedSounds();
