#include "app/Startup.h"

#include "editor/Form1.h"
#include "host/Failure.h"
#include "host/MessageBox.h"
#include "host/Texts.h"

std::unique_ptr<Form1> openEditor(FileOps &ops)
{
    try {
        auto main = std::make_unique<Form1>(ops);
        main->Form_Load();
        return main;
    } catch (...) {
        host::showMessage(nullptr, texts::MainTitle,
                          texts::StartFailedText.arg(host::describe(std::current_exception())));
        return nullptr;
    }
}
