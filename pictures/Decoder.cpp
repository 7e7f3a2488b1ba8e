/*
 * Decodes pictures in a separate decoder process, one job at a time. start() duplicates a job's
 * descriptors into queue_. next() moves the front job into current_, spawns the process if none
 * runs, sends the request and descriptors over a socket pair, and arms the deadline. readable()
 * gathers the reply into buffer_, takeReply() checks and unpacks it, and finish() closes the job's
 * descriptors, starts the next job, then calls the job's callback. Any failure that comes from the
 * process goes through stop(), so the next job spawns a fresh decoder.
 */
#include "pictures/Decoder.h"

#include "folder/SystemFileOps.h"
#include "pictures/Formats.h"
#include "pictures/Protocol.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the decoder inherits the editor's environment.
extern char **environ;

namespace pictures {

namespace {

// The largest reply: a box of the largest size.
constexpr qsizetype MostReply = qsizetype(sizeof(protocol::Reply)) + protocol::MostDetail +
                                qsizetype(protocol::MostBox) * protocol::MostBox * 4;

// Gives the lowest free descriptor with close-on-exec set, so the copy does not leak into spawned
// processes. A negative input stays -1, and a failed fcntl also gives -1, which next() then
// reports as CannotOpen.
int duplicate(int fd)
{
    return fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

PictureDecoder::PictureDecoder(QString helper, QObject *parent)
    : QObject(parent), helper_(std::move(helper))
{
    deadline_.setSingleShot(true);
    // The decoder is killed first, so a late reply can no longer be read into the next job. fail()
    // does nothing if no job is current.
    connect(&deadline_, &QTimer::timeout, this, [this] {
        stop(); // killed: whatever it was doing, it does no more
        fail(PictureError::Reason::TooSlow);
    });
}

PictureDecoder::~PictureDecoder()
{
    // Queued and current jobs have their descriptors closed; their callbacks never run.
    stop();
    if (current_)
        closeFiles(current_->job);
    for (Pending &p : queue_)
        closeFiles(p.job);
}

QString PictureDecoder::helperPath()
{
    // Installed beside the program, where Debian keeps a package's own programs; else the
    // build's own.
    const QString installed = QCoreApplication::applicationDirPath() +
                              QStringLiteral("/../libexec/varnoth/varnoth-decode");
    if (QFileInfo(installed).isExecutable())
        return QFileInfo(installed).canonicalFilePath();
    return QStringLiteral(VARNOTH_DECODER_BUILT);
}

bool PictureDecoder::spawn(QString &why)
{
    int ends[2];
    // Both ends are close-on-exec, so only what the file actions below place reaches the decoder.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        why = systemText(errno);
        return false;
    }
    // The decoder's end, as its descriptor 3 (nothing else of the editor's goes with it).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
    const QByteArray program = QFile::encodeName(helper_);
    char *argv[] = {const_cast<char *>(program.constData()), nullptr};
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, hence error is passed to
    // systemText.
    const int error = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (error != 0) {
        ::close(ends[0]);
        why = QStringLiteral("%1: %2").arg(helper_, systemText(error));
        return false;
    }
    pid_ = pid;
    socket_ = ends[0];
    ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);
    notifier_ = new QSocketNotifier(socket_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readable(); });
    buffer_.clear();
    return true;
}

void PictureDecoder::warmUp()
{
    QString why;
    // A failure leaves pid_ at -1, so next() tries to spawn again and reports it then.
    if (pid_ < 0)
        spawn(why); // a failure is said with the first picture
}

void PictureDecoder::stop()
{
    deadline_.stop();
    // The notifier is disabled before the socket closes and deleted later, not now: stop() can run
    // from inside readable(), which the notifier's own signal called.
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        // Reaps the killed process so it leaves no zombie, retrying when a signal interrupts the
        // wait.
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    buffer_.clear();
}

quint64 PictureDecoder::start(const Job &job, Done done)
{
    const quint64 id = nextId_++;
    // The copies belong to the decoder, so the caller may close its own at once.
    Pending p{id, job, std::move(done)};
    p.job.picture = duplicate(job.picture);
    p.job.output = duplicate(job.output);
    queue_.push_back(std::move(p));
    // next() can fail the job at once (bad descriptor, no decoder), in which case done runs before
    // start() returns.
    next();
    return id;
}

// Unknown or already finished ids change nothing; in every case done never runs for id.
void PictureDecoder::cancel(quint64 id)
{
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->id == id) {
            closeFiles(it->job);
            queue_.erase(it);
            return;
        }
    }
    if (current_ && current_->id == id) {
        // Whatever it costs the decoder, it is no longer wanted: a new one starts afresh.
        stop();
        closeFiles(current_->job);
        current_.reset();
        next();
    }
}

void PictureDecoder::closeFiles(Job &job)
{
    for (int *fd : {&job.picture, &job.output}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void PictureDecoder::next()
{
    // Does nothing while a job runs. A job that fails here goes through finish(), which calls
    // next() again, so a run of bad jobs is drained in one call.
    if (current_ || queue_.empty())
        return;
    current_ = std::move(queue_.front());
    queue_.pop_front();
    Job &job = current_->job;
    if (job.picture < 0 || (job.kind == Kind::ToBitmap && job.output < 0)) {
        fail(PictureError::Reason::CannotOpen, systemText(EBADF));
        return;
    }
    QString why;
    if (pid_ < 0 && !spawn(why)) {
        fail(PictureError::Reason::NoDecoder, why);
        return;
    }
    protocol::Request request;
    request.kind = std::uint32_t(job.kind == Kind::ToBitmap ? protocol::Kind::ToBitmap
                                                            : protocol::Kind::ForBox);
    // Each side is clamped to 1 through MostBox; a requested width of 0 is sent as 1. job.box
    // takes the clamped size, so takeReply() checks the reply against what was actually asked.
    request.boxWidth = std::clamp(job.box.width(), 1, protocol::MostBox);
    request.boxHeight = std::clamp(job.box.height(), 1, protocol::MostBox);
    job.box = QSize(request.boxWidth, request.boxHeight);
    std::vector<int> files = {job.picture};
    if (job.kind == Kind::ToBitmap)
        files.push_back(job.output);
    // A failed send means the decoder died since the last job; it is retried once, with a fresh
    // process.
    if (!protocol::sendRequest(socket_, request, files)) {
        // Gone since the last picture (its processor time ran out, say): once more, anew.
        stop();
        if (!spawn(why)) {
            fail(PictureError::Reason::NoDecoder, why);
            return;
        }
        // Started, but gone before it took the picture: a decoder that fails, as one that
        // ends just after taking it.
        if (!protocol::sendRequest(socket_, request, files)) {
            stop();
            fail(PictureError::Reason::DecoderFailed,
                 QStringLiteral("it ended before it took the picture"));
            return;
        }
    }
    // The deadline counts from when the request went out, not from start().
    deadline_.start(job.deadline);
}

void PictureDecoder::readable()
{
    if (socket_ < 0)
        return;
    char chunk[64 << 10];
    for (;;) {
        const ssize_t got = ::read(socket_, chunk, sizeof chunk);
        if (got > 0) {
            // Bytes with no job waiting, or past the largest possible reply, kill the decoder.
            if (!current_ || buffer_.size() + got > MostReply) {
                stop(); // says what nobody asked, or more than any reply
                fail(PictureError::Reason::DecoderFailed, QStringLiteral("it said too much"));
                return;
            }
            buffer_.append(chunk, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // Drained: whatever arrived is parsed below.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // The end: the decoder is gone. Why, its end says.
        int status = 0;
        // pid_ is cleared first, so the stop() below neither kills it nor waits for it again; its
        // status is collected here.
        const pid_t pid = pid_;
        pid_ = -1;
        if (pid > 0) {
            // One that closed its end but goes on (a codec gone astray) is ended here, never
            // waited for: the window would wait with it.
            pid_t ended = 0;
            while ((ended = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
            }
            // 0 means the process is still running after closing its end.
            if (ended == 0) {
                ::kill(pid, SIGKILL);
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }
        }
        stop();
        if (current_) {
            // SIGXCPU is the signal sent when a process exceeds its processor time limit, so it
            // counts as too slow, not as a crash.
            if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
                fail(PictureError::Reason::TooSlow);
            else if (WIFSIGNALED(status))
                fail(PictureError::Reason::DecoderFailed,
                     QStringLiteral("it ended by signal %1").arg(WTERMSIG(status)));
            else
                fail(PictureError::Reason::DecoderFailed,
                     QStringLiteral("it ended with status %1").arg(WEXITSTATUS(status)));
        }
        return;
    }
    // Once takeReply() finishes a job, buffer_ is empty, so the next pass returns false and the
    // loop ends.
    while (current_ && takeReply()) {
    }
}

bool PictureDecoder::takeReply()
{
    // The header is checked before the whole reply has arrived, so a nonsense header fails without
    // waiting for more bytes.
    if (buffer_.size() < qsizetype(sizeof(protocol::Reply)))
        return false;
    protocol::Reply r;
    std::memcpy(&r, buffer_.constData(), sizeof r);
    const Job &job = current_->job;
    // Reason 0 means done; any other reason is one more than a PictureError::Reason, so this is
    // the highest value accepted.
    constexpr std::uint32_t MostReason = std::uint32_t(PictureError::Reason::NoDecoder) + 1;
    const bool done = r.reason == 0;
    // A finished reply must match the box exactly, with 4 bytes per pixel: a 100×50 box needs
    // pixelBytes of 20000 and no detail. A failure carries no pixels.
    const bool sensible =
        r.magic == protocol::Magic && r.reason <= MostReason &&
        r.detailBytes <= protocol::MostDetail &&
        (done ? r.width == job.box.width() && r.height == job.box.height() &&
                    r.pixelBytes == std::uint32_t(r.width * r.height * 4) && r.detailBytes == 0
              : r.pixelBytes == 0 && r.width >= 0 && r.height >= 0);
    if (!sensible) {
        stop();
        fail(PictureError::Reason::DecoderFailed, QStringLiteral("it answered nonsense"));
        return false;
    }
    const qsizetype whole = qsizetype(sizeof r) + r.detailBytes + r.pixelBytes;
    if (buffer_.size() < whole)
        return false;
    // Each request gets exactly one reply, so bytes past it mean the decoder said more than it was
    // asked.
    if (buffer_.size() > whole) {
        stop(); // more than it was asked for
        fail(PictureError::Reason::DecoderFailed, QStringLiteral("it said too much"));
        return false;
    }
    Outcome outcome;
    if (done) {
        outcome.shown = QImage(r.width, r.height, QImage::Format_RGB32);
        // Copied row by row through scanLine, so the image's own row layout is used.
        for (int y = 0; y < r.height; ++y)
            std::memcpy(outcome.shown.scanLine(y),
                        buffer_.constData() + sizeof r + std::size_t(y) * r.width * 4,
                        std::size_t(r.width) * 4);
    } else {
        // Reason 1 becomes the first PictureError::Reason, and so on.
        const auto reason = static_cast<PictureError::Reason>(r.reason - 1);
        PictureError e(job.name, reason,
                       QString::fromUtf8(buffer_.constData() + sizeof r, r.detailBytes));
        // For TooLarge, width and height carry the picture's own size rather than the box's.
        if (reason == PictureError::Reason::TooLarge)
            e.size = QSize(r.width, r.height);
        outcome.failure = e;
    }
    buffer_.clear();
    finish(std::move(outcome));
    return true;
}

void PictureDecoder::fail(PictureError::Reason reason, const QString &detail)
{
    if (!current_)
        return;
    Outcome outcome;
    outcome.failure = PictureError(current_->job.name, reason, detail);
    finish(std::move(outcome));
}

void PictureDecoder::finish(Outcome outcome)
{
    deadline_.stop();
    // current_ is empty and the files are closed before the callback runs, so a cancel of its own
    // id from the callback finds nothing.
    Pending done = std::move(*current_);
    current_.reset();
    closeFiles(done.job);
    // The next one goes first: done may well start another.
    next();
    if (done.done)
        done.done(outcome);
}

bool PictureDecoder::settle(quint64 id, std::chrono::milliseconds wait)
{
    // Polls the socket directly, without the event loop, so deadline_ cannot fire here; only wait
    // bounds the time.
    const auto until = std::chrono::steady_clock::now() + wait;
    const auto isDone = [&] {
        if (current_ && current_->id == id)
            return false;
        for (const Pending &p : queue_) {
            if (p.id == id)
                return false;
        }
        return true;
    };
    while (!isDone()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        // Once time is up or no decoder runs, it answers whether the job has ended anyway.
        if (left.count() <= 0 || socket_ < 0)
            return isDone();
        pollfd p{socket_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) > 0)
            readable();
    }
    return true;
}

PictureDecoder::Outcome PictureDecoder::run(const Job &job)
{
    std::optional<Outcome> result;
    QEventLoop loop;
    // The callback can run inside start() itself, so the loop is entered only if no result is
    // there yet.
    const quint64 id = start(job, [&](const Outcome &outcome) {
        result = outcome;
        loop.quit();
    });
    if (!result)
        loop.exec();
    if (!result) {
        // The event loop was told to end (the program is ending): no waiting for the picture.
        cancel(id);
        Outcome ended;
        ended.failure = PictureError(job.name, PictureError::Reason::TooSlow);
        return ended;
    }
    return *result;
}

PictureLoader decoderLoader(PictureDecoder &decoder,
                            std::function<std::unique_ptr<InputFile>(OpenStep)> onFolderThread)
{
    // decoder is captured by reference and must outlive the loader.
    return [&decoder, onFolderThread](const QString &path, int into, QSize box) {
        const OpenStep open = [path] {
            std::unique_ptr<InputFile> file;
            try {
                file = openPickedFile(QFile::encodeName(path).toStdString());
            } catch (const FileError &e) {
                // A path that is no regular file keeps the reason the FileError gives.
                if (e.problem == FileError::Problem::NotAFile)
                    throw PictureError(path, e.kind);
                throw PictureError(path, PictureError::Reason::CannotOpen,
                                   systemText(e.systemError));
            }
            // The header check runs with the opening, before the decoder sees the file.
            checkBeforeDecoding(file->descriptor(), path);
            return file;
        };
        // file stays open until run() returns, so the descriptor handed to the job is valid when
        // start() duplicates it.
        const std::unique_ptr<InputFile> file = onFolderThread ? onFolderThread(open) : open();
        const PictureDecoder::Outcome outcome = decoder.run(
            {PictureDecoder::Kind::ToBitmap, file->descriptor(), into, box, path, PickedDeadline});
        if (outcome.failure)
            throw *outcome.failure;
        return outcome.shown;
    };
}

} // namespace pictures
