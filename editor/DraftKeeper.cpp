/*
 * Keeps drafts of unsaved work. Each change arms a single-shot timer; when it fires, post() takes
 * the roster on the window's thread, diffs it against the base and hands the draft to the serial
 * worker. On the worker, write() adds this session's picked pictures and any earlier session's
 * pending draft, then writes the draft or removes it. pictures_, pending_ and kept_ are touched
 * only by worker jobs, and earlier() and flush() drain the worker before returning. Without a
 * store the writing steps return at once and pictureBytes throws.
 */
#include "editor/DraftKeeper.h"

#include "folder/FileError.h"
#include "folder/Replacement.h"

#include <chrono>
#include <cstdio>

namespace {

// How long after a change its draft is written: changes made meanwhile go with it.
constexpr int WriteDelay = 500;

// Wall-clock seconds since the epoch; a draft's made and opened times and the tidy sweep's now all
// come from this clock.
std::int64_t nowInSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

DraftKeeper::DraftKeeper(const DraftPlace &place, std::function<PlayerRoster()> now,
                         QObject *parent)
    : QObject(parent), place_(place), now_(std::move(now))
{
    // A failure here leaves store_ null, and every other step checks store_, so the editor goes on
    // with no drafts.
    try {
        ops_ = std::make_unique<SystemFileOps>(place_.open());
        store_ = std::make_unique<DraftStore>(*ops_, place_.machine, place_.game);
    } catch (const FileError &e) {
        std::fprintf(stderr, "varnoth: unsaved changes are not kept as drafts: %s\n", e.what());
    }
    // Single shot and started only when idle: changes at 0, 200 and 450 ms give one write at 500
    // ms, and steady typing still gets a draft every 500 ms.
    timer_.setSingleShot(true);
    timer_.setInterval(WriteDelay);
    connect(&timer_, &QTimer::timeout, this, &DraftKeeper::post);
}

DraftKeeper::~DraftKeeper()
{
    flush();
}

void DraftKeeper::startFrom(const PlayerRoster &base, std::string fingerprint)
{
    base_ = base;
    fingerprint_ = std::move(fingerprint);
}

void DraftKeeper::changed()
{
    if (store_ && !timer_.isActive())
        timer_.start();
}

void DraftKeeper::picked(int player, std::unique_ptr<InputFile> picture)
{
    if (!store_)
        return;
    // Held in a shared_ptr so the job's lambda can carry the opened file by copy.
    std::shared_ptr<InputFile> file(std::move(picture));
    worker_.post([this, player, file] {
        // player counts from 1 and pictures_ from 0, so player 3's copy goes to index 2.
        pictures_[static_cast<std::size_t>(player - 1)] =
            store_->keepPicture(player, *file, CopyLimit);
    });
    changed();
}

void DraftKeeper::saved(const PlayerRoster &base, std::string fingerprint)
{
    startFrom(base, std::move(fingerprint));
    if (!store_)
        return;
    timer_.stop();
    // Cleared on the worker, after any picture job already queued, so a keepPicture posted before
    // the save cannot land after the clearing.
    worker_.post([this] { pictures_ = {}; });
    // If an earlier draft is unanswered, the write keeps just that draft; otherwise write() meets
    // an empty draft and removes the file.
    post(); // nothing unsaved but an earlier session's draft
}

std::optional<Draft> DraftKeeper::earlier()
{
    if (!store_)
        return std::nullopt;
    std::optional<Draft> found;
    // Read on the window's thread before the job is posted, so the rewritten draft's opened time
    // is the moment it was asked for.
    const std::int64_t opened = nowInSeconds();
    // found is captured by reference; that holds only because drain() waits for this job before
    // the return.
    worker_.post([this, &found, opened] {
        pending_ = store_->read();
        if (!pending_)
            return;
        // So that a later empty draft removes this file.
        kept_ = true;
        // Offered once more: kept as long again.
        pending_->opened = opened;
        store_->write(*pending_);
        found = pending_;
    });
    worker_.drain();
    return found;
}

void DraftKeeper::restored()
{
    if (!store_)
        return;
    worker_.post([this] {
        if (!pending_)
            return;
        // Its pictures are this session's picks now, unless one was picked meanwhile.
        for (std::size_t i = 0; i < pictures_.size(); ++i) {
            // Slots picked this session keep their own picture, and the others take the draft's,
            // so later writes still refer to it once pending_ is gone.
            if (!pictures_[i])
                pictures_[i] = pending_->players[i].picture;
        }
        pending_.reset();
    });
    // Schedules a write, so the restored work is kept as this session's draft.
    changed();
}

void DraftKeeper::discarded()
{
    if (!store_)
        return;
    // Posted before post()'s job, so that write runs with no overlay and, if nothing is unsaved,
    // removes the draft.
    worker_.post([this] { pending_.reset(); });
    timer_.stop();
    post();
}

std::string DraftKeeper::pictureBytes(const DraftPicture &picture)
{
    if (!store_)
        throw FileError::system(picture.file, FileAction::Open, ENOENT);
    return readWholeFile(*ops_, picture.file, CopyLimit);
}

void DraftKeeper::post()
{
    if (!store_)
        return;
    Draft draft;
    draft.game = place_.game;
    draft.machine = place_.machine;
    draft.device = place_.device;
    // Both times start as now; write() puts back pending_'s opened time while an earlier draft is
    // kept.
    draft.made = draft.opened = nowInSeconds();
    draft.base = fingerprint_;
    // now_ is called here on the window's thread, since it gathers what the boxes show.
    draft.players = changesOf(base_, now_());
    worker_.post([this, draft = std::move(draft)]() mutable { write(std::move(draft)); });
}

void DraftKeeper::write(Draft draft)
{
    // Runs on the worker, so each draft carries the pictures as of its own job.
    for (std::size_t i = 0; i < draft.players.size(); ++i)
        draft.players[i].picture = pictures_[i];
    if (pending_) {
        // This session's work over the earlier one, which stays until it is answered for.
        draft.players = overlay(pending_->players, draft.players);
        // The earlier draft's base stays, so its offer is still measured against the files it was
        // made from.
        draft.base = pending_->base;
        draft.opened = pending_->opened;
    }
    // Empty means nothing unsaved and no earlier draft; the file is removed only if one was
    // written, so repeated empty writes leave the disk alone.
    if (draft.empty()) {
        if (kept_)
            store_->remove();
        kept_ = false;
        return;
    }
    store_->write(draft);
    kept_ = true;
}

void DraftKeeper::flush()
{
    if (!store_)
        return;
    // Only a running timer means changes not yet posted; they are posted now, and drain() then
    // waits for that write and any job queued before it.
    if (timer_.isActive()) {
        timer_.stop();
        post();
    }
    worker_.drain();
}

void DraftKeeper::tidy()
{
    if (!store_)
        return;
    const std::string machine = place_.machine;
    const std::int64_t now = nowInSeconds();
    // Posted, not drained: it runs after the queued writes without holding the window up.
    worker_.post(
        [this, machine, now] { DraftStore::tidy(*ops_, machine, now, &DraftStore::folderIsGone); });
}
