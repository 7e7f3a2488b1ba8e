#pragma once

#include "roster/FileOps.h"
#include "roster/PlayerRoster.h"
#include "roster/PortraitStore.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class Form2;

namespace host {
class OptionGroup;
class PictureBox;
class TextBox;
} // namespace host

// Which attribute the option slots show.
enum PageCode : int {
    NoPage = 0, // before start-up shows the first page
    StrengthPage = 1,
    WeaknessPage = 2,
    PowerPage = 3,
};

// The main window: one player's name, description, attributes and portrait at a time,
// the eight player buttons, and saving. Its controls keep their design names; the
// handlers are named after the control and the event they answer.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    // All file operations go through ops, in the working directory.
    explicit Form1(FileOps &ops = systemFileOps(), QWidget *parent = nullptr);
    ~Form1() override;

    // Layout and events: Form1.cpp.
    QPushButton *Command1;                           // "Strength"
    QPushButton *Command2;                           // "Weakness"
    QPushButton *Command3;                           // "Power"
    std::array<QPushButton *, PlayerCount> Command4; // "1" to "8"
    QPushButton *Command5;                           // "Save Attributes"
    QPushButton *Command6;                           // "Change"
    host::TextBox *Text1;                            // name
    host::TextBox *Text2;                            // description
    host::TextBox *Text3;                            // power name
    QLabel *Label1;                                  // "Player #N"
    QLabel *Label2;                                  // the page shown
    QGroupBox *Frame1;                               // the attribute page
    QGroupBox *Frame2;                               // "Picture"
    host::OptionGroup *Option1;
    host::PictureBox *Image1;

    // Start-up, players, save, picture, close: EditorController.cpp.
    void Form_Load();
    void Form_Unload(bool &Cancel);
    void Changeplayer(int Num);
    void Command4_Click(int Index);
    void Command5_Click();
    void Command6_Click();

    // Attribute pages: AttributePages.cpp.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Nameoptions(int T);
    void Option1_Click(int Index);

    PlayerRoster &roster() { return Roster; }
    PageCode currentPage() const { return Currentpage; }
    PortraitStore &portraits() { return Portraits; }
    // The open picture chooser, if any.
    Form2 *chooser() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void setKeyboardOrder();
    void wireEvents();
    void showCategoryPage(PageCode page, const QPushButton *button);
    void storeShownTexts();
    void showTextsOf(int slot);
    void showPortraitOf(int slot);

    PlayerRoster Roster;
    PageCode Currentpage = NoPage;
    FileOps &Ops;
    PortraitStore Portraits;
    QPointer<Form2> Chooser;
};
