#include "app/Startup.h"

#include "editor/Form1.h"
#include "host/FailureText.h"
#include "host/Fonts.h"
#include "host/MessageBox.h"
#include "host/Texts.h"

#include <QApplication>
#include <QDir>

#include <cstdlib>

void setUpApplication()
{
    QApplication::setApplicationName(texts::MainTitle());
    host::installFontSubstitutes();
    // The dialog font also for the message boxes, which have no window of ours to take it from.
    QApplication::setFont(host::dialogFont());
}

std::unique_ptr<Form1> openEditor(FileOps &ops, host::PictureLoader loadPicture)
{
    try {
        auto main = std::make_unique<Form1>(ops, std::move(loadPicture));
        main->Form_Load();
        return main;
    } catch (...) {
        const QString failure = host::failureText(std::current_exception());
        host::showMessage(
            nullptr, texts::MainTitle(),
            texts::StartFailedText().arg(QDir::toNativeSeparators(QDir::currentPath()), failure));
        return nullptr;
    }
}

void endOnDefect(const QString &what)
{
    host::showMessage(nullptr, texts::MainTitle(), texts::FatalText().arg(what));
    QCoreApplication::exit(EXIT_FAILURE);
}
