// The main window's controls, their places and their wiring.
#include "editor/Form1.h"

#include "chooser/Form2.h"
#include "editor/DraftKeeper.h"
#include "host/AccessibleRoles.h"
#include "host/FailureText.h"
#include "host/FolderWorker.h"
#include "host/Fonts.h"
#include "host/MessageBox.h"
#include "host/OptionGroup.h"
#include "host/PictureBox.h"
#include "host/TextBox.h"
#include "host/Texts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

namespace {

// The window's fixed size, applied with setFixedSize in the constructor so the hand-placed
// controls below never move.
constexpr QSize ClientSize(578, 297);

// The game's steps say what they do, for a wait that takes long.
GameHooks withProgress(GameHooks hooks, host::FolderWorker &worker)
{
    // The caller's own progress hook is moved out and still runs first, so the start-up trace sees
    // every step before the folder worker's message replaces it.
    auto before = std::move(hooks.progress);
    hooks.progress = [&worker, before](GameStep step, const std::string &file, int done, int of) {
        if (before)
            before(step, file, done, of);
        const QString name = QString::fromStdString(file);
        // A Saving step shows the saving text and any other step the opening text, filled in order
        // with the file, the count done and the total: for example %1 "players.dat", %2 3, %3 9.
        worker.say((step == GameStep::Saving ? texts::SavingText() : texts::OpeningText())
                       .arg(name)
                       .arg(done)
                       .arg(of));
    };
    return hooks;
}
// Each limit goes to its box and also into the box's purpose text.
constexpr int NameLimit = 15;
constexpr int DescriptionLimit = 60;
constexpr int PowerNameLimit = 20;

QPushButton *makeButton(const char *name, const QString &caption, const QRect &place,
                        QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    // The button does not become a default button just by taking focus.
    button->setAutoDefault(false);
    return button;
}

host::TextBox *makeTextBox(const char *objectName, int limit, const QString &text,
                           const QString &name, const QString &purpose, const QRect &place,
                           QWidget *parent)
{
    auto *box = new host::TextBox(limit, parent);
    box->setObjectName(QLatin1String(objectName));
    box->setGeometry(place);
    box->setText(text);
    box->setAccessibleName(name);
    // The purpose text takes the limit as its %1, so the name box's text says 15.
    box->setPurpose(purpose.arg(limit));
    return box;
}

} // namespace

Form1::Form1(FileOps &ops, pictures::PictureLoader loadPicture, GameHooks hooks,
             std::optional<DraftPlace> drafts, host::FolderWorker *worker)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ownWorker_(worker ? nullptr : std::make_unique<host::FolderWorker>()),
      worker_(worker ? worker : ownWorker_.get()),
      editing_(ops, withProgress(std::move(hooks), *worker_), *worker_),
      loadPicture_(std::move(loadPicture)),
      decoder_(new pictures::PictureDecoder(pictures::PictureDecoder::helperPath(), this))
{
    decoder_->warmUp(); // loading its codecs while the window is built
    if (drafts)
        drafts_ = std::make_unique<DraftKeeper>(*drafts, [this] { return workAsItStands(); });
    setObjectName(QStringLiteral("Form1"));
    host::setAccessibleRole("Form1", QAccessible::Window); // a frame, to a screen reader
    setWindowTitle(texts::MainTitle());
    setFixedSize(ClientSize);
    // The controls must exist before the keyboard order and the connections below, because both
    // dereference these widget pointers.
    buildControls();
    host::useDialogFont(this);
    setKeyboardOrder();
    wireEvents();
    // Focus starts on the Strength button.
    Command1->setFocus();

    // Centred on the screen it opens on.
    if (const QScreen *s = screen())
        setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), s->availableGeometry()));
}

Form1::~Form1()
{
    // The chooser goes now, before the files it writes into; the draft, while the boxes it
    // reads are still here.
    delete chooser_;
    drafts_.reset();
    delete decoder_; // no portrait arrives once the window is going
    // What the folder's thread still does for this window ends before what it uses goes.
    worker_->finishWithin(std::chrono::hours(24));
}

void Form1::buildControls()
{
    // Button i sits at x = 8 + 48i, so with 33-pixel buttons there is a 15-pixel gap; i = 7 lands
    // at x = 344. Every button shares the object name "Command4", as in a control array.
    for (int i = 0; i < PlayerCount; ++i) {
        Command4[static_cast<std::size_t>(i)] = makeButton(
            "Command4", QString::number(playerNumber(i)), QRect(8 + 48 * i, 8, 33, 33), this);
        Command4[static_cast<std::size_t>(i)]->setAccessibleName(
            texts::PlayerButtonName().arg(playerNumber(i)));
    }

    Text1 = makeTextBox("Text1", NameLimit, texts::NameDesignText(), texts::NameBoxName(),
                        texts::NameBoxPurpose(), {8, 56, 129, 27}, this);
    Text1->setFont(host::nameFont());
    Text2 = makeTextBox("Text2", DescriptionLimit, texts::DescriptionDesignText(),
                        texts::DescriptionBoxName(), texts::DescriptionBoxPurpose(),
                        {8, 88, 129, 19}, this);
    Command1 = makeButton("Command1", texts::StrengthButton(), {8, 120, 129, 33}, this);
    Command2 = makeButton("Command2", texts::WeaknessButton(), {8, 160, 129, 33}, this);
    Command3 = makeButton("Command3", texts::PowerButton(), {8, 200, 129, 33}, this);
    Command5 = makeButton("Command5", texts::SaveButton(), {8, 248, 129, 25}, this);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(152, 48, 313, 249);
    Frame1->setAccessibleName(texts::AttributesFrameName());
    host::styleFrame(Frame1);
    // The label starts on player 1 and the Strength caption until a page is shown.
    Label1 = new QLabel(texts::PlayerLabelPrefix() + QString::number(1), Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(32, 16, 57, 17);
    Label2 = new QLabel(texts::StrengthButton(), Frame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(32, 32, 200, 17);
    Option1 = new host::OptionGroup(OptionCount, Frame1);
    Option1->setObjectName(QStringLiteral("Option1"));
    // Slot i sits at y = 56 + 24i, so slot 6 is at 200. Every slot shares the object name
    // "Option1", and the seventh slot stays hidden except on the Power page.
    for (int i = 0; i < Option1->count(); ++i) {
        (*Option1)[i]->setObjectName(QStringLiteral("Option1"));
        (*Option1)[i]->setGeometry(16, 56 + 24 * i, 267, 17);
    }
    (*Option1)[OptionCount - 1]->hide();
    // The power name box sits just below the seventh slot, inside the attribute frame, and appears
    // only with that slot.
    Text3 = makeTextBox("Text3", PowerNameLimit, texts::PowerNameDesignText(),
                        texts::PowerNameBoxName(), texts::PowerNameBoxPurpose(), {64, 224, 113, 19},
                        Frame1);
    Text3->hide();

    Frame2 = new QGroupBox(texts::PictureFrame(), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(472, 48, 97, 145);
    host::styleFrame(Frame2);
    Image1 = new host::PictureBox(Frame2);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The portrait box is 80 by 80 pixels.
    Image1->setGeometry(8, 16, 80, 80);
    Image1->setAccessibleName(texts::PortraitName());
    Command6 = makeButton("Command6", texts::ChangeButton(), {8, 104, 81, 33}, Frame2);
}

void Form1::setKeyboardOrder()
{
    // Tab order: the three page buttons and the name box, the first six option slots, the player
    // buttons, Save and Change, the description and power name boxes, and last the seventh slot.
    std::vector<QWidget *> order = {Command1, Command2, Command3, Text1};
    for (int i = 0; i < 6; ++i)
        order.push_back((*Option1)[i]);
    for (QPushButton *button : Command4)
        order.push_back(button);
    for (QWidget *w : {static_cast<QWidget *>(Command5), static_cast<QWidget *>(Command6),
                       static_cast<QWidget *>(Text2), static_cast<QWidget *>(Text3),
                       static_cast<QWidget *>((*Option1)[6])})
        order.push_back(w);
    // Each pair is chained so that widget i follows widget i-1 when Tab is pressed.
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void Form1::wireEvents()
{
    // Every handler runs through guard, so it is skipped once broken_ is set, and a thrown failure
    // goes to reportDefect instead of out of the event loop.
    connect(Command1, &QPushButton::clicked, this, guard([this] { Command1_Click(); }));
    connect(Command2, &QPushButton::clicked, this, guard([this] { Command2_Click(); }));
    connect(Command3, &QPushButton::clicked, this, guard([this] { Command3_Click(); }));
    for (int i = 0; i < PlayerCount; ++i) {
        // i is captured by value, so each button passes its own index.
        connect(Command4[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                guard([this, i] { Command4_Click(i); }));
    }
    connect(Command5, &QPushButton::clicked, this, guard([this] { Command5_Click(); }));
    connect(Command6, &QPushButton::clicked, this, guard([this] { Command6_Click(); }));
    connect(Option1, &host::OptionGroup::clicked, this,
            guard<int>([this](int index) { Option1_Click(index); }));
    // What is typed or chosen goes to the draft within about a second.
    for (host::TextBox *box : {Text1, Text2, Text3}) {
        // textEdited fires only for the user's typing, not for setText, so showing another
        // player's texts does not mark the draft as changed.
        connect(box, &QLineEdit::textEdited, this, [this] {
            if (drafts_)
                drafts_->changed();
        });
    }
    // Qt calls slots in the order they were connected, so Option1_Click has already run when the
    // draft is told of the change.
    connect(Option1, &host::OptionGroup::clicked, this, [this] {
        if (drafts_)
            drafts_->changed();
    });

    // What a keyboard user expects beside the buttons, each doing what its button does.
    // None closes the window: closing never asks about unsaved changes, so a stray key
    // would lose the work.
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, Command5,
            &QPushButton::click);
    Command5->setToolTip(texts::SaveKeyTip());
    for (int i = 0; i < PlayerCount; ++i) {
        QPushButton *button = Command4[static_cast<std::size_t>(i)];
        // Qt::Key_1 + i gives Alt+1 for i = 0 and Alt+8 for i = 7.
        connect(new QShortcut(QKeySequence(Qt::ALT | (Qt::Key_1 + i)), this), &QShortcut::activated,
                button, &QPushButton::click);
        button->setToolTip(texts::PlayerKeyTip().arg(playerNumber(i)));
    }
}

bool Form1::event(QEvent *event)
{
    // The base handler runs first, so the first paint is already done when firstPainted is
    // emitted.
    const bool done = QWidget::event(event);
    // painted_ lets only the first paint event start the work below.
    if (event->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        emit firstPainted();
        // Reading the whole game folder for a killed editor's leftovers would hold back the
        // window in a folder of many files: it waits until the first frame is out.
        QTimer::singleShot(0, this, guard([this] {
                               tidyUp();
                               noticeReadOnlyGame();
                               offerDraft();
                           }));
    }
    return done;
}

void Form1::noticeReadOnlyGame()
{
    // Said once the window is up, before anything is typed, without holding the editor:
    // the user may only want to look.
    const std::vector<FileError> refusals = editing_.unsaveableFiles();
    // When every file can be saved, nothing is shown.
    if (refusals.empty())
        return;
    host::showNotice(this, texts::MainTitle(),
                     texts::ReadOnlyGameText().arg(host::failureText(refusals)));
}

void Form1::tidyUp()
{
    // std::exchange returns the previous value, so the first call sets tidied_ and goes on, and
    // every later call returns at once.
    if (std::exchange(tidied_, true))
        return;
    editing_.tidyUp();
}

void Form1::closeEvent(QCloseEvent *event)
{
    // Cancel stays false if Form_Unload is skipped after a defect or throws before setting it, so
    // in those cases the window still closes.
    bool Cancel = false;
    guard([this, &Cancel] { Form_Unload(Cancel); })();
    event->setAccepted(!Cancel);
}
