#pragma once

#include "folder/FileOps.h"
#include "pictures/PictureError.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include <sys/types.h>

class QSocketNotifier;

namespace pictures {

// How long a picture may take to decode: for a portrait's box, and whole for a picture
// picked in the chooser. Past it, the decoder is killed and the picture is "too slow".
inline constexpr std::chrono::milliseconds PortraitDeadline{3000};
inline constexpr std::chrono::milliseconds PickedDeadline{5000};

// The editor's side of the picture decoder (varnoth-decode, a confined process of its own:
// see Sandbox.h). Every picture from a folder is decoded there, never in the editor: the
// editor hands it an open file and receives the pixels for a box, checked, or why there are
// none; for a picture picked in the chooser the decoder itself writes the bitmap into a
// file the editor opened, so the editor never holds a whole foreign picture. One picture
// at a time, in the order asked; a decode past its deadline is ended by killing the
// decoder, and a new one is started for the next picture. The decoder stays between
// pictures, so a player switch costs no process start.
class PictureDecoder : public QObject
{
    Q_OBJECT

public:
    enum class Kind {
        ForBox,   // the picture as a box shows it
        ToBitmap, // the whole picture written as a bitmap into output, and as a box shows it
    };
    struct Job
    {
        Kind kind = Kind::ForBox;
        int picture = -1; // open for reading
        int output = -1;  // ToBitmap: open for writing, empty
        QSize box;
        QString name; // for the failure
        std::chrono::milliseconds deadline = PortraitDeadline;
    };
    struct Outcome
    {
        QImage shown; // the box's size
        std::optional<PictureError> failure;
    };
    using Done = std::function<void(const Outcome &outcome)>;

    // helper: the decoder's program (the one installed with the editor, or the build's).
    explicit PictureDecoder(QString helper = helperPath(), QObject *parent = nullptr);
    ~PictureDecoder() override;

    static QString helperPath();

    // Starts the decoder, so that the first picture does not wait for it to load.
    void warmUp();
    // Hands job over (its descriptors are duplicated: the caller's stay the caller's); done
    // runs on this thread once it ends, unless it was cancelled. Gives the job's number.
    quint64 start(const Job &job, Done done);
    // done will not run; a decode of it that is under way is ended.
    void cancel(quint64 id);
    // Waits up to wait, the event loop left alone, for job id to end: true when it has.
    bool settle(quint64 id, std::chrono::milliseconds wait);
    // Runs job to its end; the event loop answers meanwhile (the window repaints, a signal
    // ends the program: the job is then ended as too slow).
    Outcome run(const Job &job);

    // The decoder's process while one runs, else -1.
    pid_t process() const { return pid_; }

private:
    struct Pending
    {
        quint64 id = 0;
        Job job;
        Done done;
    };

    bool spawn(QString &why);
    void stop();
    void next();
    void readable();
    // Whether the reply in buffer_ is whole; a reply that makes no sense fails the job.
    bool takeReply();
    void finish(Outcome outcome);
    void fail(PictureError::Reason reason, const QString &detail = {});
    void closeFiles(Job &job);

    QString helper_;
    pid_t pid_ = -1;
    int socket_ = -1;
    QSocketNotifier *notifier_ = nullptr;
    QTimer deadline_;
    std::deque<Pending> queue_;
    std::optional<Pending> current_;
    QByteArray buffer_;
    quint64 nextId_ = 1;
};

// How the chooser reads a picked picture: its bitmap written into the descriptor into (a
// working copy's temporary the editor opened), the picture as a box of box shows it given
// back. Throws PictureError or FileError.
using PictureLoader = std::function<QImage(const QString &path, int into, QSize box)>;
// The real one: the file opened as the user picked it (links followed, never blocking, a
// regular file only), then decoded by decoder. onFolderThread runs the opening where the
// program's file steps run (the file may be in a folder that stops answering); none: here.
using OpenStep = std::function<std::unique_ptr<InputFile>()>;
PictureLoader
decoderLoader(PictureDecoder &decoder,
              std::function<std::unique_ptr<InputFile>(OpenStep)> onFolderThread = {});

} // namespace pictures
