/*
 * Turns a draft into the text of its offer. Each player slot gets a line naming which of seven
 * parts the draft changes. A header gives the draft's last-change time in the user's locale, with
 * a note added when the game's files no longer match the draft's base fingerprint.
 */
#include "editor/DraftOffer.h"

#include "host/Texts.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

QString draftContents(const Draft &draft)
{
    QStringList lines;
    // Slots with no changed part get no line: a draft with player 2's name and player 5's picture
    // gives two lines.
    for (int slot = 0; slot < PlayerCount; ++slot) {
        const DraftPlayer &p = draft.players[static_cast<std::size_t>(slot)];
        QStringList parts;
        if (p.name)
            parts << texts::DraftName();
        if (p.description)
            parts << texts::DraftDescription();
        if (p.strength)
            parts << texts::DraftStrength();
        if (p.weakness)
            parts << texts::DraftWeakness();
        if (p.power)
            parts << texts::DraftPower();
        if (p.powerName)
            parts << texts::DraftPowerName();
        if (p.picture)
            parts << texts::DraftPicture();
        if (!parts.isEmpty())
            lines << texts::DraftPlayerLine().arg(playerNumber(slot)).arg(parts.join(", "));
    }
    return lines.join(QLatin1Char('\n'));
}

QString draftOffer(const Draft &draft, const std::string &fingerprint)
{
    // made is seconds since the epoch, shown in the locale's short date and time.
    const QString made =
        QLocale().toString(QDateTime::fromSecsSinceEpoch(draft.made), QLocale::ShortFormat);
    QString text = texts::DraftOfferText().arg(made, draftContents(draft));
    if (draft.base != fingerprint)
        text += QStringLiteral("\n\n") + texts::DraftChangedSinceText();
    return text;
}
