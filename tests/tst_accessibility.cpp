// Every control of both windows can be found by name and role, as a screen reader does.
#include "support/EditorSession.h"

#include "chooser/Form2.h"
#include "chooser/Lists.h"
#include "editor/Form1.h"
#include "host/TextBox.h"

#include <QAccessible>
#include <QDir>
#include <QtTest>

namespace {

struct Node
{
    // The text the interface gives for QAccessible::Name, compared exactly by has.
    QString name;
    QAccessible::Role role;
    // True unless the interface reports the disabled state; only theStatesFollowThePages reads it.
    bool enabled;
};

// The accessible tree below a window, as (name, role) pairs, visible controls only.
void collect(QAccessibleInterface *node, std::vector<Node> &out)
{
    // Walks depth first, recording each child before its own children, so out lists the tree in
    // pre-order.
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        // A null or invisible child is skipped with its whole subtree, so controls on a hidden
        // page or inside a hidden frame never reach the list; theStatesFollowThePages relies on
        // this to find no Power name box.
        if (!child || child->state().invisible)
            continue;
        out.push_back({child->text(QAccessible::Name), child->role(), !child->state().disabled});
        collect(child, out);
    }
}

// The window's own node is not recorded, only what lies below it, so has never matches a window's
// title.
std::vector<Node> treeOf(QWidget *window)
{
    std::vector<Node> nodes;
    collect(QAccessible::queryAccessibleInterface(window), nodes);
    return nodes;
}

// Both name and role must match; a control with the right name under another role does not count.
bool has(const std::vector<Node> &nodes, const QString &name, QAccessible::Role role)
{
    return std::any_of(nodes.begin(), nodes.end(),
                       [&](const Node &n) { return n.name == name && n.role == role; });
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    // The editor is checked on the Power page, then the chooser it opens; each tree is taken once,
    // so a control made after treeOf is not seen.
    void everyControlHasANameAndARole()
    {
        EditorSession session;
        QVERIFY(session.open());
        Form1 *form = session.form.get();
        form->Command3_Click(); // the page where every control shows

        const auto main = treeOf(form);
        // Only grouping boxes may go unnamed; any other visible element without a name fails, and
        // the message gives its role as a number.
        for (const Node &node : main)
            QVERIFY2(!node.name.isEmpty() || node.role == QAccessible::Grouping,
                     qPrintable(QString("a control of role %1 has no name").arg(node.role)));
        using R = QAccessible::Role;
        // A sample rather than every control: Player 1 and Player 8 for the player buttons, and
        // the first and seventh options as the Power page labels them.
        const std::vector<std::pair<QString, R>> expected = {
            {"Strength", R::Button},
            {"Weakness", R::Button},
            {"Power", R::Button},
            {"Save Attributes", R::Button},
            {"Change", R::Button},
            {"Player 1", R::Button},
            {"Player 8", R::Button},
            {"Player name", R::EditableText},
            {"Description", R::EditableText},
            {"Power name", R::EditableText},
            {"Portrait", R::Graphic},
            {"Player #1", R::StaticText},
            {"Picture", R::Grouping},
            {"Repair units (+2)", R::RadioButton},
            {"75% chance of attacking ranged units firing twice", R::RadioButton},
        };
        for (const auto &[name, role] : expected)
            QVERIFY2(has(main, name, role), qPrintable(name));

        // Command6_Click opens the chooser; waiting until it is exposed comes before its tree is
        // read.
        form->Command6_Click();
        Form2 *chooser = form->chooser();
        QVERIFY(chooser);
        QVERIFY(QTest::qWaitForWindowExposed(chooser));
        const auto dialog = treeOf(chooser);
        for (const auto &[name, role] : std::vector<std::pair<QString, R>>{
                 {"Load", R::Button},
                 {"Cancel", R::Button},
                 {"Folders", R::List},
                 {"Picture files", R::List},
             })
            QVERIFY2(has(dialog, name, role), qPrintable(name));
        // The drive list is "Drive", with the drive shown as its value.
        QVERIFY(has(dialog, "Drive", R::ComboBox));
        // The drive combo box must give as its accessible Value exactly the text it shows, and
        // that text must not be empty.
        QAccessibleInterface *drive = QAccessible::queryAccessibleInterface(ui(chooser).Drive1);
        QCOMPARE(drive->text(QAccessible::Value), ui(chooser).Drive1->currentText());
        QVERIFY(!ui(chooser).Drive1->currentText().isEmpty());
        // The folders by their plain names, the indentation only drawn.
        QAccessibleInterface *folders = QAccessible::queryAccessibleInterface(ui(chooser).Dir1);
        // Read straight from the folder list's children rather than through collect, so no row is
        // skipped for being invisible.
        QStringList names;
        for (int i = 0; i < folders->childCount(); ++i)
            names << folders->child(i)->text(QAccessible::Name);
        // The folder shown is expected under its last path component alone, e.g. a path ending in
        // /games/pics gives pics.
        const QString here = QDir(ui(chooser).Dir1->path()).dirName();
        QVERIFY2(names.contains(here), qPrintable(names.join('|')));
        for (const QString &name : names)
            QVERIFY2(!name.startsWith(' '), qPrintable(name));
        QVERIFY(std::any_of(dialog.begin(), dialog.end(), [](const Node &n) {
            return n.role == QAccessible::StaticText && n.name.startsWith("Pictures should be");
        }));
    }

    // The text boxes have no caption: each says what it holds and its limit, to a screen
    // reader and in its tooltip, also once the text is longer than it shows.
    void theTextBoxesSayWhatTheyHold_data()
    {
        // Each row pairs a box's object name with the text it must give both as accessible
        // Description and as tooltip.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("purpose");
        QTest::newRow("name") << "Text1"
                              << "The player's name, up to 15 characters";
        QTest::newRow("description") << "Text2"
                                     << "The player's description, up to 60 characters";
        QTest::newRow("power name")
            << "Text3"
            << "The name of the player's special power, up to 20 characters";
    }
    void theTextBoxesSayWhatTheyHold()
    {
        QFETCH(QString, box);
        QFETCH(QString, purpose);
        EditorSession session;
        QVERIFY(session.open());
        session.form->Command3_Click();
        // Found by object name among the form's children; a box renamed in the form makes text
        // null and the test stops here.
        auto *text = session.form->findChild<host::TextBox *>(box);
        QVERIFY(text);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(text);
        QCOMPARE(node->text(QAccessible::Description), purpose);
        QCOMPARE(text->toolTip(), purpose);
        // ShownLimit + 10 characters, more than the box shows: the tooltip must then keep the
        // purpose as its first line and add a second part after the line break.
        text->setText(QString(host::TextBox::ShownLimit + 10, QLatin1Char('x')));
        QVERIFY(text->toolTip().startsWith(purpose + "\n"));
        QVERIFY(text->toolTip().contains("4,106"));
    }

    // A window is announced as what it is: the editor a frame, the chooser a dialog (a
    // plain widget window would be a "filler").
    void theWindowsHaveTheirRoles()
    {
        EditorSession session;
        QVERIFY(session.open());
        QCOMPARE(QAccessible::queryAccessibleInterface(session.form.get())->role(),
                 QAccessible::Window);
        QCOMPARE(QAccessible::queryAccessibleInterface(session.form.get())->text(QAccessible::Name),
                 QString("Varnoth"));
        // The chooser's role and title are read right after the click, without waiting for the
        // window to be exposed.
        session.form->Command6_Click();
        QAccessibleInterface *chooser =
            QAccessible::queryAccessibleInterface(session.form->chooser());
        QCOMPARE(chooser->role(), QAccessible::Dialog);
        QCOMPARE(chooser->text(QAccessible::Name), QString("Load Picture"));
    }

    void theStatesFollowThePages()
    {
        // Setting player 1's weakness to 2 is what greys Land Units on the page the editor opens
        // on.
        PlayerRoster roster = GameFolder::sampleRoster();
        roster[0].weakness = 2;
        EditorSession session(roster);
        QVERIFY(session.open());
        // Taken straight after open, with no page button pressed, so this is the page shown at
        // start.
        const auto strength = treeOf(session.form.get());
        const auto landUnits = std::find_if(strength.begin(), strength.end(),
                                            [](const Node &n) { return n.name == "Land Units"; });
        QVERIFY(landUnits != strength.end());
        QVERIFY(!landUnits->enabled); // a screen reader hears it is not available
        QVERIFY(!has(strength, "Power name", QAccessible::EditableText)); // hidden
    }
};

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
