/*
 * Defines the global Currentplayer, which starts at 0.
 */
#include "roster/PlayerRoster.h"

int Currentplayer = 0;
