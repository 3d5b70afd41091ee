#pragma once

#include "FakeNeighbours.h"
#include "platform/vcl/Cursor.h"
#include "platform/vcl/Prompts.h"
#include "program/mainwindow/TFormMain.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "shell/controls/TFormProgress.h"
#include "shell/texts/TLocalizationHandler.h"
#include "testsupport/ProgramOptions.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// Answers the message boxes and the file dialog in place of the user.
class ScriptedPrompts : public MessageBoxScript {
public:
    std::optional<QStringList> openFiles(const vcl::OpenFilesRequest& request) override {
        lastFileRequest = request;
        return files;
    }
    QStringList files;
    vcl::OpenFilesRequest lastFileRequest;
};

inline QStringList messageLines(const ScriptedPrompts& prompts) {
    QStringList lines;
    for (const auto& box : prompts.shown())
        lines << box.lines.join(QLatin1Char(' '));
    return lines;
}

// The main window over fake neighbours, with an options database of its own and the message boxes
// and file dialog answered by a script.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        options = std::make_unique<testsupport::ProgramOptions>();
        connectLocalizedControls();
        localizationHandler().setLanguage(TLocalizationHandler::englishSlot);
        progress = std::make_unique<TFormProgress>();
        FormProgress = progress.get();
        fake.login.onShow = [this] {
            if (fake.login.loginSucceeds)
                fake.webService.user = QStringLiteral("anna.analyst");
        };
    }

    void TearDown() override {
        form.reset();
        FormProgress = nullptr;
        progress.reset();
        options.reset();
        localizationHandler().setLanguage(TLocalizationHandler::englishSlot);
        vcl::setScreenCursor(Qt::ArrowCursor);
    }

    // Shows the window; the login dialog opens after the first show, as the user sees it.
    TFormMain& open(bool loginSucceeds, bool pro = false) {
        form.reset();
        fake.login.loginSucceeds = loginSucceeds;
        fake.login.pro = pro;
        form = std::make_unique<TFormMain>(fake.neighbours());
        localizationHandler().updateAllCaptions();
        form->show();
        settle();
        return *form;
    }

    void selectDevice(mainwindow::RecorderGeneration generation) {
        fake.selectDevice.generation = generation;
        form->ButtonSearchDevice->click();
    }

    // Runs the calls posted to the user-interface thread.
    static void settle() {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    QStringList availableFunctions() const {
        QStringList names;
        for (QWidget* button :
             std::initializer_list<QWidget*>{form->ButtonPrepareDevice, form->ButtonUploadDevice,
                                             form->ButtonUploadFile, form->ButtonConfigDevice})
            if (button->isVisibleTo(form.get()) && button->isEnabled())
                names << button->objectName();
        return names;
    }

    std::unique_ptr<testsupport::ProgramOptions> options;
    fakes::FakeNeighbours fake;
    ScriptedPrompts prompts;
    vcl::ScopedPrompts answering{prompts};
    std::unique_ptr<TFormProgress> progress;
    std::unique_ptr<TFormMain> form;
};
