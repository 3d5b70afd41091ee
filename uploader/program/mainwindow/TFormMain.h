#pragma once

#include "platform/vcl/Form.h"
#include "shell/common/HVMDebug.h"
#include "shell/controls/DialogChoices.h"
#include "program/mainwindow/MainWindowNeighbours.h"

#include <QStringList>
#include <functional>

class QLabel;
class QMenuBar;
class QToolButton;
class THVMButton;
class THVMGroupBox;
class THVMLabel;
class THVMMenuItem;

// The program's main window: login state, the selected recorder, the language, and the program's
// functions as buttons. Its closing ends the program. It reaches other subsystems only through
// the neighbours it is given. Its message routines are the common way other windows report device
// problems, finished uploads and web-service errors.
class TFormMain : public vcl::Form {
    Q_OBJECT

public:
    static constexpr int designWidth = 720;
    static constexpr int designHeight = 343;

    explicit TFormMain(const mainwindow::Neighbours& neighbours, QWidget* owner = nullptr);

    // Message routines. Boxes are owned by the main window, titled form_main_message_title.
    void showModalMsgDlg(DialogButtons buttons, DialogIcon icon, const QString& text, bool isIdentifier);
    enum class DeviceMessage { ConnectionProblem, NoLogs, Found, NoneFound };
    // A connection problem is a warning, the others are information.
    void showDeviceMessage(const QString& deviceName, DeviceMessage kind);
    void showUploadCompletedMessage();
    // The web-service error message, followed by its cause when one is known.
    void showWebServiceErrorMessage(const QString& cause = QString());
    void showUpdateRequiredMessage();

    void showLoginDialog();
    void uploadFromDevice();
    void uploadOffline();
    void prepareDevice();
    void finishDeviceOperation();
    void resetSelectedDevice();
    void changeLanguage(int languageSlot);
    bool hasProRole() const;

    // Opens the user manual in the program folder when it is there.
    void MenuItemUserGuideClick();

    bool loggedIn = false;
    mainwindow::RecorderGeneration deviceType = mainwindow::RecorderGeneration::None;
    std::function<void()> pendingDeviceAction;

    QWidget* ClientArea;
    QMenuBar* MainMenu;
    THVMButton* ButtonLog;
    THVMLabel* LabeLoginStatus;
    QLabel* LabelUsername;
    THVMLabel* LabelServerName;
    QLabel* LabelServer;
    THVMLabel* LabelLanguage;
    QToolButton* SpeedButtonFI;
    QToolButton* SpeedButtonEN;
    QToolButton* SpeedButtonSE;
    THVMGroupBox* GroupBoxDevice;
    THVMButton* ButtonSearchDevice;
    THVMLabel* LabelTextDeviceType;
    QLabel* LabelDeviceType;
    THVMLabel* LabelTextDeviceSerial;
    QLabel* LabelDeviceSerial;
    THVMGroupBox* GroupBoxFunctions;
    THVMButton* ButtonPrepareDevice;
    QToolButton* ButtonPrepareDeviceHelp;
    THVMLabel* LabelPrepareDevice;
    THVMButton* ButtonUploadDevice;
    QToolButton* ButtonUploadHelp;
    THVMLabel* LabelUpload;
    THVMButton* ButtonUploadFile;
    QToolButton* ButtonUploadFileHelp;
    THVMLabel* LabelSendFile;
    THVMButton* ButtonConfigDevice;
    QToolButton* ButtonConfigDeviceHelp;
    THVMLabel* LabelConfigTool;
    THVMLabel* LabelLogIn;

    THVMMenuItem* MenuItemFile;
    THVMMenuItem* MenuItemExitProgram;
    THVMMenuItem* MenuItemTools;
    THVMMenuItem* MenuItemLanguage;
    THVMMenuItem* MenuItemEnglish;
    THVMMenuItem* MenuItemFinnish;
    THVMMenuItem* MenuItemSwedish;
    THVMMenuItem* MenuItemAccountInfo;
    THVMMenuItem* MenuItemOptions;
    THVMMenuItem* MenuItemHelp;
    THVMMenuItem* MenuItemAbout;

Q_SIGNALS:
    // The window has closed: the program's message loop ends.
    void closed();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void createControls();
    void createMenu();
    void connectHandlers();

    void ButtonLogClick();
    void ButtonSearchDeviceClick();
    void ButtonUploadDeviceClick();
    void ButtonUploadFileClick();
    void ButtonPrepareDeviceClick();
    void ButtonConfigDeviceClick();
    void ButtonUploadHelpClick();
    void ButtonUploadFileHelpClick();
    void ButtonPrepareDeviceHelpClick();
    void ButtonConfigDeviceHelpClick();
    void MenuItemExitProgramClick();
    void MenuItemOptionsClick();
    void MenuItemAccountInfoClick();
    void MenuItemAboutClick();
    void MenuItemEnglishClick();
    void MenuItemFinnishClick();
    void MeunItemSwedishClick();

    void setLoginStatus(bool value);
    void updateLoginLabels();
    void placeLoginLabels();
    void setButtons(bool isLoggedIn);
    void setAccountButtons(bool visible);
    void updateDeviceLabels();
    void localize();
    void applyConnectionSettings();
    void setCursor(Qt::CursorShape cursor);
    void setWindowControlsEnabled(bool enabled);
    void checkDeviceConnection(std::function<void()> action);
    void onIbiDeviceSearchComplete();
    void deviceFound();
    void deviceNotFound();
    void restoreAfterDeviceSearch();
    void searchConfigurableDevices();
    void uploadHvxFile(const QStringList& files);
    void uploadSdfFiles(const QStringList& files);
    void showMessageId(const QString& identifier);

    mainwindow::Neighbours neighbours_;
    HVMDebug debug_;
};

// The program's main window, created first at start-up.
extern TFormMain* FormMain;
