#pragma once

#include "folder/SystemFileOps.h"
#include "host/SerialWorker.h"
#include "roster/DraftStore.h"
#include "roster/PlayerRoster.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

// Keeps the unsaved work of the game open in the editor in a draft (DraftStore), so that a
// close, a logout, a crash or a power cut loses nothing: within about a second of each
// change, on a thread of its own, so that typing never waits for the disk. A save removes
// the draft; nothing else does, but the user's Discard.
//
// A draft an earlier session left (earlier()) stays as it is until the user answers for it:
// what this session changes meanwhile is kept over it, never in its place.
class DraftKeeper : public QObject
{
    Q_OBJECT

public:
    // now: the work as it stands, the roster with what the boxes show. Without a usable
    // drafts folder (no home, or one that is not this user's alone) it keeps nothing and
    // says why on standard error.
    DraftKeeper(const DraftPlace &place, std::function<PlayerRoster()> now,
                QObject *parent = nullptr);
    // Writes what is unsaved first.
    ~DraftKeeper() override;

    // The game as read or saved (base; fingerprint: its files as they are): what is unsaved
    // is measured from it.
    void startFrom(const PlayerRoster &base, std::string fingerprint);
    // Something was typed, chosen or put back: kept within about a second.
    void changed();
    // A picture was picked for player: picture is its working copy, opened.
    void picked(int player, std::unique_ptr<InputFile> picture);
    // Everything is saved: the draft goes, but an earlier session's not yet answered for.
    void saved(const PlayerRoster &base, std::string fingerprint);

    // The draft an earlier session of this game left, if any, with its pictures whole.
    std::optional<Draft> earlier();
    // The user's answer to it: its work is now this session's (restored), or is gone.
    void restored();
    void discarded();
    // The bytes of one of its pictures.
    std::string pictureBytes(const DraftPicture &picture);

    // Writes what is unsaved now, and returns once it is written.
    void flush();
    // Removes old drafts of games not opened for long, or gone, without holding anything up.
    void tidy();

private:
    // The draft of what is unsaved now, for the thread to write.
    void post();
    // On the thread: writes draft, or removes the draft where nothing is unsaved.
    void write(Draft draft);

    DraftPlace place_;
    std::function<PlayerRoster()> now_;
    std::unique_ptr<SystemFileOps> ops_; // the drafts folder; none where it cannot be used
    std::unique_ptr<DraftStore> store_;
    QTimer timer_;
    PlayerRoster base_;
    std::string fingerprint_;

    // Only the thread's jobs touch these.
    std::array<std::optional<DraftPicture>, PlayerCount> pictures_{}; // picked this session
    std::optional<Draft> pending_; // an earlier session's, not yet answered for
    bool kept_ = false;            // a draft of this game is in the folder

    SerialWorker worker_; // last: it ends, its jobs run, before what they use goes
};
