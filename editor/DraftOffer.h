#pragma once

#include "roster/Draft.h"

#include <QString>

// What the offer of a draft says it holds, a line a player: "Player 3: name, strength,
// picture".
QString draftContents(const Draft &draft);
// The whole offer: when the draft was last changed, what it holds, and, where the game's
// files are no longer those it was made from (fingerprint: as they are now), that they
// changed since.
QString draftOffer(const Draft &draft, const std::string &fingerprint);
