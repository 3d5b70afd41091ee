#include "shell/program/ProgramWindows.h"

#include "shell/TFormMain.h"
#include "shell/TFormProgress.h"

#include <array>

namespace {

// One window class: its factory sets the global pointer, forget clears it.
struct WindowClass {
    const char* name;
    vcl::Form* (*create)(const mainwindow::Neighbours&);
    void (*forget)();
};

constexpr WindowClass notInProgram(const char* name) {
    return {name, nullptr, nullptr};
}

const std::array<WindowClass, 36> windowClasses{{
    {"TFormMain", [](const mainwindow::Neighbours& n) -> vcl::Form* { return FormMain = new TFormMain(n); },
     [] { FormMain = nullptr; }},
    notInProgram("TFormLogin"),
    notInProgram("TFormAbout"),
    notInProgram("TFormOption"),
    notInProgram("TFormAutomaticUpdate"),
    {"TFormProgress",
     [](const mainwindow::Neighbours&) -> vcl::Form* { return FormProgress = new TFormProgress; },
     [] { FormProgress = nullptr; }},
    notInProgram("TFormMultiUser"),
    notInProgram("TFormUserSelection"),
    notInProgram("TFormPrepareDevices"),
    notInProgram("TFormAddHealthUser"),
    notInProgram("TFormSelectDate"),
    notInProgram("TFormMeasurementAssociation"),
    notInProgram("TFormAssessmentSelection"),
    notInProgram("TFormHvxReader"),
    notInProgram("TFormSelectDevice"),
    notInProgram("TFormSdfReader"),
    notInProgram("TFormProjectGroupPreparation"),
    notInProgram("TFormUploadAssociation"),
    notInProgram("TFormTimeZoneSelection"),
    notInProgram("TFormAccountInfo"),
    notInProgram("TFormResendCreds"),
    notInProgram("TFormHartwatchConf"),
    notInProgram("TFormHartwatchReader"),
    notInProgram("TFormHartwatchWriter"),
    notInProgram("TFormNewHartwatchReader"),
    notInProgram("TFormNewHartwatchConf"),
    notInProgram("TFormNewHartwatchAdvSettings"),
    notInProgram("TFormMultiDeviceLoad"),
    notInProgram("TFormMeasurementSelection"),
    notInProgram("TFormMultiLoad"),
    notInProgram("TFormMultiNewHartwatchConf"),
    notInProgram("TFormMultiLoadOffline"),
    notInProgram("TFormMultiLoadOfflineProgress"),
    notInProgram("TFormDevicePreparation"),
    notInProgram("TFormMultiPrepareDevices"),
    notInProgram("TFormHw2FirmwareUpgrade"),
}};

} // namespace

ProgramWindows::ProgramWindows(const mainwindow::Neighbours& neighbours) : neighbours_(neighbours) {}

ProgramWindows::~ProgramWindows() {
    destroyAll();
}

QStringList ProgramWindows::creationOrder() {
    QStringList names;
    for (const WindowClass& window : windowClasses)
        names << QString::fromLatin1(window.name);
    return names;
}

void ProgramWindows::createAll() {
    for (int i = 0; i < static_cast<int>(windowClasses.size()); ++i) {
        if (!windowClasses[i].create)
            continue;
        windows_.push_back(windowClasses[i].create(neighbours_));
        created_.push_back(i);
    }
}

void ProgramWindows::destroyAll() {
    while (!created_.empty()) {
        delete windows_.back();
        windowClasses[created_.back()].forget();
        windows_.pop_back();
        created_.pop_back();
    }
}

QStringList ProgramWindows::created() const {
    QStringList names;
    for (int i : created_)
        names << QString::fromLatin1(windowClasses[i].name);
    return names;
}
