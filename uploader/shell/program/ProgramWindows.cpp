/*
 * Creates the program's windows from one ordered table and destroys them in the reverse order.
 * Each table entry pairs a factory, which also sets the window's global pointer, with a function
 * that clears that pointer. createAll records each window in windows_ and its table index in
 * created_; the two lists grow and shrink together, and destroyAll works back from their ends. The
 * ProgramNeighbours object is held by reference and lends its parts to the windows, so it must
 * outlive them.
 */
#include "shell/program/ProgramWindows.h"

#include "shell/TFormAbout.h"
#include "shell/TFormAutomaticUpdate.h"
#include "shell/TFormMain.h"
#include "shell/TFormOption.h"
#include "shell/TFormProgress.h"
#include "shell/program/ProgramNeighbours.h"

#include <array>

namespace {

// One window class: its factory sets the global pointer, forget clears it.
struct WindowClass {
    const char* name;
    // A null create marks a class that is listed but not built. In that case forget is null as
    // well, and it is never called because only created entries reach destroyAll.
    vcl::Form* (*create)(ProgramNeighbours&);
    void (*forget)();
};

// The about box reports through the main window and ends the program by closing it.
vcl::Form* createAbout(ProgramNeighbours& neighbours) {
    FormAbout = new TFormAbout;
    // The form is given the address of the version check, not a copy. The callbacks capture
    // nothing and look up FormMain when they run, so they do nothing while no main window exists.
    FormAbout->setServices({&neighbours.versionCheck(), nullptr,
                            [] {
                                if (FormMain)
                                    FormMain->showWebServiceErrorMessage();
                            },
                            [] {
                                if (FormMain)
                                    FormMain->showUpdateRequiredMessage();
                            },
                            [] {
                                if (FormMain)
                                    FormMain->close();
                            }});
    return FormAbout;
}

// Keeps the class's place in the order: creationOrder still lists the name, while createAll passes
// over it.
constexpr WindowClass notInProgram(const char* name) {
    return {name, nullptr, nullptr};
}

// The position in this table is the creation order. The array size is fixed, so it has to change
// with the entries: with too few, the rest would be filled with null names and factories.
const std::array<WindowClass, 36> windowClasses{{
    {"TFormMain", [](ProgramNeighbours& n) -> vcl::Form* { return FormMain = new TFormMain(n.neighbours()); },
     [] { FormMain = nullptr; }},
    notInProgram("TFormLogin"),
    {"TFormAbout", &createAbout, [] { FormAbout = nullptr; }},
    {"TFormOption", [](ProgramNeighbours&) -> vcl::Form* { return FormOption = new TFormOption; },
     [] { FormOption = nullptr; }},
    {"TFormAutomaticUpdate",
     [](ProgramNeighbours&) -> vcl::Form* { return FormAutomaticUpdate = new TFormAutomaticUpdate; },
     [] { FormAutomaticUpdate = nullptr; }},
    {"TFormProgress", [](ProgramNeighbours&) -> vcl::Form* { return FormProgress = new TFormProgress; },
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

ProgramWindows::ProgramWindows(ProgramNeighbours& neighbours) : neighbours_(neighbours) {}

ProgramWindows::~ProgramWindows() {
    // Harmless after an explicit destroyAll, since the loop then finds created_ empty.
    destroyAll();
}

QStringList ProgramWindows::creationOrder() {
    QStringList names;
    for (const WindowClass& window : windowClasses)
        names << QString::fromLatin1(window.name);
    return names;
}

void ProgramWindows::createAll() {
    // Goes by index because created_ stores table positions; with the present table these are 0,
    // 2, 3, 4 and 5. Call destroyAll before calling this again, or the factories overwrite the
    // global pointers of windows that still exist.
    for (int i = 0; i < static_cast<int>(windowClasses.size()); ++i) {
        if (!windowClasses[i].create)
            continue;
        windows_.push_back(windowClasses[i].create(neighbours_));
        created_.push_back(i);
    }
}

void ProgramWindows::destroyAll() {
    while (!created_.empty()) {
        // Deletes before clearing the global pointer, so a form's destructor can still use its own
        // global. Going from the back removes 5, 4, 3, 2 and then 0, which leaves the main window
        // until last.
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
