#pragma once

#include "support/Controls.h"
#include "support/GameFolder.h"
#include "support/Ui.h"

#include "app/Startup.h"
#include "editor/Form1.h"

#include <QtTest>

#include <memory>
#include <optional>

// A game folder with the editor started in it, as a user has it after start-up; message
// boxes are answered and recorded.
class EditorSession
{
public:
    explicit EditorSession(const PlayerRoster &roster = GameFolder::sampleRoster())
    {
        folder.populate(roster);
        in_.emplace(folder.path());
    }

    // Starts the editor, on the real files of its folder unless ops is given, without
    // showing it; false when start-up failed.
    bool start(FileOps *ops = nullptr)
    {
        form = openEditor(ops ? *ops : folder.ops());
        return form != nullptr;
    }
    // Starts the editor and shows it, as a user has it: the window up, and its first
    // portrait there (or the reason it is not), once decoded apart.
    bool open(FileOps *ops = nullptr)
    {
        if (!start(ops))
            return false;
        form->show();
        if (!QTest::qWaitForWindowActive(form.get()))
            return false;
        const MainControls c(*form);
        return QTest::qWaitFor(
            [&] { return c.Image1->hasPicture() || !c.Image1->toolTip().isEmpty(); }, 5000);
    }

    MainControls controls() const { return MainControls(*form); }

    GameFolder folder;
    MessageRecorder messages;
    std::unique_ptr<Form1> form;

private:
    std::optional<InFolder> in_;
};
