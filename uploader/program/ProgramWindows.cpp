/*
 * Builds the program's windows from one ordered table and takes them down again. Each row of the
 * table pairs a class name with a function that makes the window and sets its global pointer, and
 * with one that clears that pointer. createAll walks the rows forwards, hands the neighbours to
 * each factory and records the row's index beside the window it made; destroyAll empties both
 * lists from the back. Windows that need more than construction have named factories, whose
 * callbacks look up FormMain at the moment they run, so they do nothing while it is null.
 */
#include "program/ProgramWindows.h"

#include "accounts/TFormAccountInfo.h"
#include "accounts/TFormLogin.h"
#include "accounts/TFormResendCreds.h"
#include "accounts/TFormSelectDate.h"
#include "accounts/TFormTimeZoneSelection.h"
#include "accounts/people/TFormAddHealthUser.h"
#include "accounts/people/TFormProjectGroupPreparation.h"
#include "accounts/people/TFormUserSelection.h"
#include "accounts/people/ThreadedPeopleServices.h"
#include "workflows/hvximport/TFormHvxReader.h"
#include "workflows/sdfupload/TFormSdfReader.h"
#include "recorders/configuration/TFormHartwatchConf.h"
#include "recorders/configuration/TFormHartwatchWriter.h"
#include "recorders/configuration/TFormHw2FirmwareUpgrade.h"
#include "recorders/configuration/TFormMultiNewHartwatchConf.h"
#include "recorders/configuration/TFormNewHartwatchAdvSettings.h"
#include "recorders/configuration/TFormNewHartwatchConf.h"
#include "recorders/reading/TFormMeasurementSelection.h"
#include "recorders/reading/TFormSelectDevice.h"
#include "shell/controls/TFormProgress.h"
#include "program/mainwindow/TFormMain.h"
#include "program/ProgramNeighbours.h"
#include "shell/windows/TFormAbout.h"
#include "shell/windows/TFormAutomaticUpdate.h"
#include "shell/windows/TFormOption.h"
#include "webservice/ThreadedWSApi.h"
#include "webservice/failuretext/ServiceFailureText.h"
#include "workflows/association/TFormAssessmentSelection.h"
#include "workflows/association/TFormMeasurementAssociation.h"
#include "workflows/association/TFormUploadAssociation.h"
#include "workflows/association/UserDisplayName.h"
#include "workflows/multiload/TFormMultiDeviceLoad.h"
#include "workflows/multiload/TFormMultiLoad.h"
#include "workflows/multiload/TFormMultiLoadOffline.h"
#include "workflows/multiload/TFormMultiLoadOfflineProgress.h"
#include "workflows/preparation/TFormDevicePreparation.h"
#include "workflows/preparation/TFormMultiPrepareDevices.h"
#include "workflows/preparation/TFormPrepareDevices.h"
#include "workflows/upload/TFormMultiUser.h"

#include <array>

namespace {

// One window class: its factory sets the global pointer, forget clears it.
struct WindowClass {
    const char* name;
    // Null marks a class that createAll passes over. Its index then never enters created_, so a
    // null forget in the same row is never called.
    vcl::Form* (*create)(ProgramNeighbours&);
    void (*forget)();
};

// A failed service call, reported by the main window with its cause.
void showServiceErrorInMainWindow() {
    // The last failure is read when the report is made, not when the callback is connected. With
    // no main window the failure goes unreported.
    if (FormMain)
        FormMain->showWebServiceErrorMessage(serviceFailureCauseText(ThreadedWSApi::global().lastFailure()));
}

// The about box reports through the main window and ends the program by closing it.
vcl::Form* createAbout(ProgramNeighbours& neighbours) {
    FormAbout = new TFormAbout;
    // The values fill the struct by position, so their order must follow its declaration: the
    // version check, a member left null, the error report, the update message and the closing of
    // the program.
    FormAbout->setServices({&neighbours.versionCheck(), nullptr, &showServiceErrorInMainWindow,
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

// The login closes the program through the main window and reports a required update there.
vcl::Form* createLogin(ProgramNeighbours&) {
    FormLogin = new TFormLogin;
    // The window's present environment is copied, two callbacks in it are replaced and the whole
    // is set again. Starting from an empty environment instead would drop whatever else the window
    // had set up for itself.
    LoginFlow::Environment environment = FormLogin->environment();
    environment.showUpdateRequiredMessage = [] {
        if (FormMain)
            FormMain->showUpdateRequiredMessage();
    };
    environment.closeMainWindow = [] {
        if (FormMain)
            FormMain->close();
    };
    FormLogin->setEnvironment(environment);
    return FormLogin;
}

// The person list names each person by the program's display-name rule. Until that rule is in
// the tree the list shows the person id in its place.
vcl::Form* createUserSelection(ProgramNeighbours&) {
    FormUserSelection = new TFormUserSelection;
    FormUserSelection->setEnvironment({&ThreadedPeopleServices::global(), userDisplayName, nullptr});
    return FormUserSelection;
}

// The single-device upload reports devices, finished uploads and service errors through the main
// window.
vcl::Form* createMultiUser(ProgramNeighbours&) {
    FormMultiUser = new TFormMultiUser;
    FormMultiUser->connectProgram(
        {[](const QString& deviceTypeName, DeviceSearchOutcome outcome) {
             if (!FormMain)
                 return;
             using Kind = TFormMain::DeviceMessage;
             // The outcome's numeric value is the index, so this list must keep the order of the
             // DeviceSearchOutcome values: 1 picks NoLogs and 2 picks Found. The outcome must lie
             // in 0 to 3, since nothing checks it before the lookup.
             const Kind kinds[] = {Kind::ConnectionProblem, Kind::NoLogs, Kind::Found, Kind::NoneFound};
             FormMain->showDeviceMessage(deviceTypeName, kinds[outcome]);
         },
         [] {
             if (FormMain)
                 FormMain->showUploadCompletedMessage();
         },
         &showServiceErrorInMainWindow});
    return FormMultiUser;
}

// The multi-device load's rows open the measurement selection; it, the set-up and the run report
// failed service calls through the main window.
vcl::Form* createMeasurementSelection(ProgramNeighbours&) {
    FormMeasurementSelection = new TFormMeasurementSelection;
    // Only the error report is exchanged here; the other members go back as the window supplied
    // them.
    TFormMeasurementSelection::Environment environment = FormMeasurementSelection->environment();
    environment.showWebServiceErrorMessage = &showServiceErrorInMainWindow;
    FormMeasurementSelection->setEnvironment(environment);
    return FormMeasurementSelection;
}

vcl::Form* createMultiDeviceLoad(ProgramNeighbours&) {
    FormMultiDeviceLoad = new TFormMultiDeviceLoad;
    // As for the measurement selection, the window's own services are the starting point, so the
    // ones not named here stay in place.
    TFormMultiDeviceLoad::Services services = FormMultiDeviceLoad->services();
    services.showWebServiceErrorMessage = &showServiceErrorInMainWindow;
    FormMultiDeviceLoad->setServices(services);
    return FormMultiDeviceLoad;
}

vcl::Form* createMultiLoad(ProgramNeighbours&) {
    FormMultiLoad = new TFormMultiLoad;
    // The base comes from programLoadEnvironment and not from the window. The error report has to
    // be assigned after this call, or the program's environment would overwrite it.
    LoadProgressWindow::Environment environment = programLoadEnvironment();
    environment.showWebServiceErrorMessage = &showServiceErrorInMainWindow;
    FormMultiLoad->setEnvironment(environment);
    return FormMultiLoad;
}

// Makes a row that holds a place in the order without a window: creationOrder still lists the
// name, while createAll and created leave it out.
constexpr WindowClass notInProgram(const char* name) {
    return {name, nullptr, nullptr};
}

// The position of a row decides both when its window is made and, reversed, when it is deleted.
// Two of the 36 rows have no factory, so createAll makes 34 windows. The size must be changed
// together with the rows: one row too many does not compile, while one too few leaves a last entry
// of null pointers, which createAll skips but creationOrder lists as an empty name.
const std::array<WindowClass, 36> windowClasses{{
    {"TFormMain", [](ProgramNeighbours& n) -> vcl::Form* { return FormMain = new TFormMain(n.neighbours()); },
     [] { FormMain = nullptr; }},
    {"TFormLogin", &createLogin, [] { FormLogin = nullptr; }},
    {"TFormAbout", &createAbout, [] { FormAbout = nullptr; }},
    {"TFormOption", [](ProgramNeighbours&) -> vcl::Form* { return FormOption = new TFormOption; },
     [] { FormOption = nullptr; }},
    {"TFormAutomaticUpdate",
     [](ProgramNeighbours&) -> vcl::Form* { return FormAutomaticUpdate = new TFormAutomaticUpdate; },
     [] { FormAutomaticUpdate = nullptr; }},
    {"TFormProgress", [](ProgramNeighbours&) -> vcl::Form* { return FormProgress = new TFormProgress; },
     [] { FormProgress = nullptr; }},
    {"TFormMultiUser", &createMultiUser, [] { FormMultiUser = nullptr; }},
    {"TFormUserSelection", &createUserSelection, [] { FormUserSelection = nullptr; }},
    {"TFormPrepareDevices",
     [](ProgramNeighbours&) -> vcl::Form* { return FormPrepareDevices = new TFormPrepareDevices; },
     [] { FormPrepareDevices = nullptr; }},
    {"TFormAddHealthUser",
     [](ProgramNeighbours&) -> vcl::Form* { return FormAddHealthUser = new TFormAddHealthUser; },
     [] { FormAddHealthUser = nullptr; }},
    {"TFormSelectDate", [](ProgramNeighbours&) -> vcl::Form* { return FormSelectDate = new TFormSelectDate; },
     [] { FormSelectDate = nullptr; }},
    {"TFormMeasurementAssociation",
     [](ProgramNeighbours&) -> vcl::Form* {
         // The return type is spelled out in these lambdas because the assignment yields a pointer
         // to the derived class. With a deduced type the lambda would not convert to the function
         // pointer that create is. For the same conversion the lambdas may capture nothing, which
         // is why the neighbours arrive as a parameter.
         return FormMeasurementAssociation = new TFormMeasurementAssociation;
     },
     [] { FormMeasurementAssociation = nullptr; }},
    {"TFormAssessmentSelection",
     [](ProgramNeighbours&) -> vcl::Form* { return FormAssessmentSelection = new TFormAssessmentSelection; },
     [] { FormAssessmentSelection = nullptr; }},
    {"TFormHvxReader", [](ProgramNeighbours&) -> vcl::Form* { return FormHvxReader = new TFormHvxReader; },
     [] { FormHvxReader = nullptr; }},
    {"TFormSelectDevice",
     [](ProgramNeighbours&) -> vcl::Form* { return FormSelectDevice = new TFormSelectDevice; },
     [] { FormSelectDevice = nullptr; }},
    {"TFormSdfReader", [](ProgramNeighbours&) -> vcl::Form* { return FormSdfReader = new TFormSdfReader; },
     [] { FormSdfReader = nullptr; }},
    {"TFormProjectGroupPreparation",
     [](ProgramNeighbours&) -> vcl::Form* {
         return FormProjectGroupPreparation = new TFormProjectGroupPreparation;
     },
     [] { FormProjectGroupPreparation = nullptr; }},
    {"TFormUploadAssociation",
     [](ProgramNeighbours&) -> vcl::Form* { return FormUploadAssociation = new TFormUploadAssociation; },
     [] { FormUploadAssociation = nullptr; }},
    {"TFormTimeZoneSelection",
     [](ProgramNeighbours&) -> vcl::Form* { return FormTimeZoneSelection = new TFormTimeZoneSelection; },
     [] { FormTimeZoneSelection = nullptr; }},
    {"TFormAccountInfo",
     [](ProgramNeighbours&) -> vcl::Form* { return FormAccountInfo = new TFormAccountInfo; },
     [] { FormAccountInfo = nullptr; }},
    {"TFormResendCreds",
     [](ProgramNeighbours&) -> vcl::Form* { return FormResendCreds = new TFormResendCreds; },
     [] { FormResendCreds = nullptr; }},
    {"TFormHartwatchConf",
     [](ProgramNeighbours&) -> vcl::Form* { return FormHartwatchConf = new TFormHartwatchConf; },
     [] { FormHartwatchConf = nullptr; }},
    notInProgram("TFormHartwatchReader"),
    {"TFormHartwatchWriter",
     [](ProgramNeighbours&) -> vcl::Form* { return FormHartwatchWriter = new TFormHartwatchWriter; },
     [] { FormHartwatchWriter = nullptr; }},
    notInProgram("TFormNewHartwatchReader"),
    {"TFormNewHartwatchConf",
     [](ProgramNeighbours&) -> vcl::Form* { return FormNewHartwatchConf = new TFormNewHartwatchConf; },
     [] { FormNewHartwatchConf = nullptr; }},
    {"TFormNewHartwatchAdvSettings",
     [](ProgramNeighbours&) -> vcl::Form* {
         return FormNewHartwatchAdvSettings = new TFormNewHartwatchAdvSettings;
     },
     [] { FormNewHartwatchAdvSettings = nullptr; }},
    {"TFormMultiDeviceLoad", &createMultiDeviceLoad, [] { FormMultiDeviceLoad = nullptr; }},
    {"TFormMeasurementSelection", &createMeasurementSelection, [] { FormMeasurementSelection = nullptr; }},
    {"TFormMultiLoad", &createMultiLoad, [] { FormMultiLoad = nullptr; }},
    {"TFormMultiNewHartwatchConf",
     [](ProgramNeighbours&) -> vcl::Form* {
         return FormMultiNewHartwatchConf = new TFormMultiNewHartwatchConf;
     },
     [] { FormMultiNewHartwatchConf = nullptr; }},
    {"TFormMultiLoadOffline",
     [](ProgramNeighbours&) -> vcl::Form* { return FormMultiLoadOffline = new TFormMultiLoadOffline; },
     [] { FormMultiLoadOffline = nullptr; }},
    {"TFormMultiLoadOfflineProgress",
     [](ProgramNeighbours&) -> vcl::Form* {
         return FormMultiLoadOfflineProgress = new TFormMultiLoadOfflineProgress;
     },
     [] { FormMultiLoadOfflineProgress = nullptr; }},
    {"TFormDevicePreparation",
     [](ProgramNeighbours&) -> vcl::Form* { return FormDevicePreparation = new TFormDevicePreparation; },
     [] { FormDevicePreparation = nullptr; }},
    {"TFormMultiPrepareDevices",
     [](ProgramNeighbours&) -> vcl::Form* { return FormMultiPrepareDevices = new TFormMultiPrepareDevices; },
     [] { FormMultiPrepareDevices = nullptr; }},
    {"TFormHw2FirmwareUpgrade",
     [](ProgramNeighbours&) -> vcl::Form* { return FormHw2FirmwareUpgrade = new TFormHw2FirmwareUpgrade; },
     [] { FormHw2FirmwareUpgrade = nullptr; }},
}};

} // namespace

// Makes no window yet. The neighbours must stay alive as long as the windows do, since the about
// box is given the address of their version check.
ProgramWindows::ProgramWindows(ProgramNeighbours& neighbours) : neighbours_(neighbours) {}

// Covers an end at which nobody called destroyAll. After an earlier call both lists are empty and
// this does nothing.
ProgramWindows::~ProgramWindows() {
    destroyAll();
}

// Reads only the table, so the answer is the same before, during and after the windows' life and
// includes the rows without a factory.
QStringList ProgramWindows::creationOrder() {
    QStringList names;
    for (const WindowClass& window : windowClasses)
        names << QString::fromLatin1(window.name);
    return names;
}

// Meant to run once per set of windows: it does not look for existing ones, so a second call
// without destroyAll between would make a second set and point the globals at it. If a factory
// throws, the windows already recorded stay in the lists and destroyAll still deletes them.
void ProgramWindows::createAll() {
    for (int i = 0; i < static_cast<int>(windowClasses.size()); ++i) {
        if (!windowClasses[i].create)
            continue;
        // Both lists grow together, so equal positions belong to the same window even though row
        // numbers run ahead after a skipped row. TFormHartwatchWriter, for example, is row 23 but
        // the 23rd window made, so it sits at position 22 in windows_ with 23 at position 22 in
        // created_.
        windows_.push_back(windowClasses[i].create(neighbours_));
        created_.push_back(i);
    }
}

// Going from the back deletes the main window last, so the callbacks of the other windows can
// still reach it while those are being destroyed. The loop leaves both lists empty, which makes a
// repeated call harmless.
void ProgramWindows::destroyAll() {
    while (!created_.empty()) {
        delete windows_.back();
        // The global is cleared only after the delete, so it still holds the window's address
        // while the destructor runs. The index is needed here and is therefore popped afterwards.
        windowClasses[created_.back()].forget();
        windows_.pop_back();
        created_.pop_back();
    }
}

// Empty before createAll and again after destroyAll; in between it names the windows that exist,
// without the skipped classes.
QStringList ProgramWindows::created() const {
    QStringList names;
    for (int i : created_)
        names << QString::fromLatin1(windowClasses[i].name);
    return names;
}
