/*
 * Lays out the main window and keeps its captions, positions and enabled controls in step with
 * three pieces of state: loggedIn, deviceType and the current language. Clicks are routed to the
 * dialogs and services reached through neighbours_. A device operation goes through
 * checkDeviceConnection, which stores the wanted flow in pendingDeviceAction and starts a search.
 * The search's completion callback either runs that flow or reports that the recorder is missing
 * and drops the selection. Configuring has a separate search behind a progress window. Code that
 * changes login, device or language has to go through setButtons and the label updates, or the
 * window shows stale state.
 */
#include "program/mainwindow/TFormMain.h"

#include "platform/core/ShellOpener.h"
#include "platform/vcl/Cursor.h"
#include "platform/vcl/Design.h"
#include "platform/vcl/ProgramEnd.h"
#include "platform/vcl/Prompts.h"
#include "platform/vcl/UiThread.h"
#include "shell/common/TCommon.h"
#include "shell/common/TextWithValue.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/controls/TFormProgress.h"
#include "program/mainwindow/LanguageFlags.h"
#include "shell/options/DBApi.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

// The constructor does not set this pointer, so whoever creates the window has to; code that runs
// earlier must expect null.
TFormMain* FormMain = nullptr;

namespace {

using namespace mainwindow;

// Function rows are 32 pixels apart: 25 of height and a gap of 7, hence tops 24, 56 and 88. The
// configuration row has no fixed fourth top, because setAccountButtons moves it between 24 and
// 120.
constexpr int rowHeight = 25;
constexpr int prepareRowTop = 24;
constexpr int uploadRowTop = 56;
constexpr int uploadFileRowTop = 88;
constexpr int firstRowTop = 24;
constexpr int labelOffset = 5;
// Passed to the login's hasRole. It decides whether preparing and file upload are enabled, and
// which upload flow a logged-in user gets.
const QString proRole = QStringLiteral("PRO");

// Entry and exit lines of a method in the window's trace log.
class MethodTrace : public HVMTrace {
public:
    // Must be a named local in the traced method: it then lives until the method returns or
    // throws, while an unnamed temporary would end on the same line.
    MethodTrace(const HVMDebug& log, const char* method) : HVMTrace(log, "TFormMain", method) {}
};

// Placed by a QRect, or by a QPoint when it sizes itself.
template <class Place> QLabel* boldLabel(QWidget* parent, const char* name, const Place& place) {
    // A label placed by a point has no lasting size yet; placeLoginLabels measures it once its
    // text is known.
    auto* label = vcl::create<QLabel>(parent, name, place);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// The x position fits between the other two columns of a row: the function button ends at 12 + 180
// = 192, this one spans 198 to 223, and the label starts at 232.
QToolButton* helpButton(QWidget* parent, const char* name, int top) {
    auto* button = vcl::create<QToolButton>(parent, name, {198, top, rowHeight, rowHeight});
    button->setText(QStringLiteral("?"));
    return button;
}

// Buttons are 30 wide and the callers place them 32 apart (126, 158, 190). Joining the group is
// what makes pressing one flag release the others.
QToolButton* flagButton(QWidget* parent, const char* name, int slot, int left, QButtonGroup* group) {
    auto* button = vcl::create<QToolButton>(parent, name, {left, 40, 30, 24});
    button->setIcon(languageFlag(slot));
    button->setIconSize(QSize(24, 16));
    button->setCheckable(true);
    button->setAutoRaise(true);
    group->addButton(button);
    return button;
}

// The height of a menu bar with captions (the captions come with the first language refresh).
int menuBarHeight() {
    QMenuBar probe;
    probe.addAction(QStringLiteral("File"));
    return probe.sizeHint().height();
}

// Moves the three controls of one row vertically and keeps their x positions. The label sits 5
// lower than the buttons to look centred beside them: top 120 puts the label at 125.
void placeRow(QWidget* button, QWidget* help, QWidget* label, int top) {
    button->move(button->x(), top);
    help->move(help->x(), top);
    label->move(label->x(), top + labelOffset);
}

} // namespace

// The order of the three build steps matters: connectHandlers dereferences the menu items and
// buttons that the first two create. The login state, the device texts and the row positions are
// not settled here but in FormShow.
TFormMain::TFormMain(const Neighbours& neighbours, QWidget* owner)
    : vcl::Form(owner), neighbours_(neighbours) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Havelmoor Zeredira"));
    // With CustomizeWindowHint the title bar gets just the listed parts. The maximize button is
    // left out, which suits a layout made of fixed positions.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    createMenu();
    createControls();
    connectHandlers();
    // Measured before anything is placed, because it both pushes ClientArea down and is added to
    // the window height. The controls so keep the full designHeight below the menu.
    const int menuHeight = menuBarHeight();
    MainMenu->setGeometry(0, 0, designWidth, menuHeight);
    ClientArea->setGeometry(0, menuHeight, designWidth, designHeight);
    setClientSize(designWidth, designHeight + menuHeight);
    centerOnScreen();
}

void TFormMain::createMenu() {
    MainMenu = vcl::named(new QMenuBar(this), "MainMenu");
    // Builds an item with its own empty submenu but attaches it to nothing; the loop at the end of
    // the method puts the top items on the bar in display order.
    auto topMenu = [this](const char* name, const char* identifier) {
        auto* item = vcl::named(new THVMMenuItem(this, QString::fromLatin1(identifier)), name);
        item->setMenu(new QMenu(this));
        return item;
    };
    // Unlike topMenu, this also appends the item to the given menu, so the order of the calls is
    // the order on screen.
    auto menuItem = [this](QMenu* menu, const char* name, const char* identifier) {
        auto* item = vcl::named(new THVMMenuItem(this, QString::fromLatin1(identifier)), name);
        menu->addAction(item);
        return item;
    };

    MenuItemFile = topMenu("MenuItemFile", "form_main_menu_file");
    MenuItemExitProgram = menuItem(MenuItemFile->menu(), "MenuItemExitProgram", "form_main_menu_close");
    MenuItemExitProgram->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Registers the action with the window too, so that Ctrl+Q belongs to the window itself and
    // not just to an entry in a closed menu.
    addAction(MenuItemExitProgram);

    MenuItemTools = topMenu("MenuItemTools", "form_main_menu_tools");
    MenuItemLanguage = vcl::named(new THVMMenuItem(this, QStringLiteral("gen_language")), "MenuItemLanguage");
    MenuItemLanguage->setMenu(new QMenu(this));
    MenuItemTools->menu()->addAction(MenuItemLanguage);
    MenuItemEnglish = menuItem(MenuItemLanguage->menu(), "MenuItemEnglish", "gen_language_english");
    MenuItemFinnish = menuItem(MenuItemLanguage->menu(), "MenuItemFinnish", "gen_language_finnish");
    MenuItemSwedish = menuItem(MenuItemLanguage->menu(), "MenuItemSwedish", "gen_language_swedish");
    for (THVMMenuItem* item : {MenuItemEnglish, MenuItemFinnish, MenuItemSwedish})
        item->setRadioItem(0);
    MenuItemAccountInfo = menuItem(MenuItemTools->menu(), "MenuItemAccountInfo", "form_account_text8");
    MenuItemOptions = menuItem(MenuItemTools->menu(), "MenuItemOptions", "form_main_menu_options");

    MenuItemHelp = topMenu("MenuItemHelp", "form_main_menu_help");
    MenuItemAbout = menuItem(MenuItemHelp->menu(), "MenuItemAbout", "form_main_menu_about");

    // These three items open a dialog of their own, which menus announce with trailing dots.
    for (THVMMenuItem* item : {MenuItemAccountInfo, MenuItemOptions, MenuItemAbout})
        item->AddDotsToCaption = true;
    for (THVMMenuItem* item : {MenuItemFile, MenuItemTools, MenuItemHelp})
        MainMenu->addAction(item);
}

void TFormMain::createControls() {
    // Parent of all controls below the menu. setWindowControlsEnabled walks its direct children,
    // so a control parented to the window itself would stay clickable during a search.
    ClientArea = vcl::named(new QWidget(this), "ClientArea");

    ButtonLog = vcl::create<THVMButton>(ClientArea, "ButtonLog", {8, 8, 110, rowHeight},
                                        QStringLiteral("form_main_login"));
    // The login labels size themselves; the user name and server follow the status text.
    const int loginLabelsTop = 8 + labelOffset;
    LabeLoginStatus = vcl::create<THVMLabel>(ClientArea, "LabeLoginStatus", {126, loginLabelsTop},
                                             QStringLiteral("form_main_not_logged_in"));
    // This label and the next two start at x 0 as a placeholder; placeLoginLabels gives them their
    // real x from the widths of the labels before them.
    LabelUsername = boldLabel(ClientArea, "LabelUsername", QPoint(0, loginLabelsTop));
    LabelServerName = vcl::create<THVMLabel>(ClientArea, "LabelServerName", {0, loginLabelsTop},
                                             QStringLiteral("form_main_server"));
    LabelServer = boldLabel(ClientArea, "LabelServer", QPoint(0, loginLabelsTop));

    LabelLanguage = vcl::create<THVMLabel>(ClientArea, "LabelLanguage", {8, 40 + labelOffset, 110, 17},
                                           QStringLiteral("form_main_select_lan"));
    auto* flags = new QButtonGroup(this);
    // localize depends on this exclusivity: it checks the current language's flag and leaves it to
    // the group to release the previous one.
    flags->setExclusive(true);
    SpeedButtonFI = flagButton(ClientArea, "SpeedButtonFI", TLocalizationHandler::finnishSlot, 126, flags);
    SpeedButtonEN = flagButton(ClientArea, "SpeedButtonEN", TLocalizationHandler::englishSlot, 158, flags);
    SpeedButtonSE = flagButton(ClientArea, "SpeedButtonSE", TLocalizationHandler::swedishSlot, 190, flags);

    GroupBoxDevice = vcl::create<THVMGroupBox>(ClientArea, "GroupBoxDevice", {8, 70, 704, 76},
                                               QStringLiteral("form_main_connected_device"));
    ButtonSearchDevice =
        vcl::create<THVMButton>(GroupBoxDevice, "ButtonSearchDevice", {12, 20, 180, rowHeight},
                                QStringLiteral("form_main_button_search"));
    LabelTextDeviceType =
        vcl::create<THVMLabel>(GroupBoxDevice, "LabelTextDeviceType", {210, 20 + labelOffset, 130, 17},
                               QStringLiteral("form_main_device_type"));
    LabelDeviceType = boldLabel(GroupBoxDevice, "LabelDeviceType", QRect(345, 20 + labelOffset, 340, 17));
    LabelTextDeviceSerial =
        vcl::create<THVMLabel>(GroupBoxDevice, "LabelTextDeviceSerial", {210, 48, 130, 17},
                               QStringLiteral("form_main_device_serial"));
    LabelDeviceSerial = boldLabel(GroupBoxDevice, "LabelDeviceSerial", QRect(345, 48, 340, 17));

    GroupBoxFunctions = vcl::create<THVMGroupBox>(ClientArea, "GroupBoxFunctions", {8, 152, 704, 183},
                                                  QStringLiteral("form_main_functions"));
    // Takes the member pointers by reference and fills them in, so one call creates a row's
    // button, help button and label at the same top.
    auto functionRow = [this](THVMButton*& button, const char* buttonName, const char* buttonText,
                              QToolButton*& help, const char* helpName, THVMLabel*& label,
                              const char* labelName, const char* labelText, int top) {
        button = vcl::create<THVMButton>(GroupBoxFunctions, buttonName, {12, top, 180, rowHeight},
                                         QString::fromLatin1(buttonText));
        help = helpButton(GroupBoxFunctions, helpName, top);
        label = vcl::create<THVMLabel>(GroupBoxFunctions, labelName, {232, top + labelOffset, 460, 17},
                                       QString::fromLatin1(labelText));
    };
    functionRow(ButtonPrepareDevice, "ButtonPrepareDevice", "form_main_button_prepare_device",
                ButtonPrepareDeviceHelp, "ButtonPrepareDeviceHelp", LabelPrepareDevice, "LabelPrepareDevice",
                "form_main_label_prepare_device", prepareRowTop);
    functionRow(ButtonUploadDevice, "ButtonUploadDevice", "form_main_button_upload_measurements",
                ButtonUploadHelp, "ButtonUploadHelp", LabelUpload, "LabelUpload",
                "form_main_label_upload_measurement", uploadRowTop);
    functionRow(ButtonUploadFile, "ButtonUploadFile", "form_main_button_upload_file", ButtonUploadFileHelp,
                "ButtonUploadFileHelp", LabelSendFile, "LabelSendFile", "form_main_label_file_hvx",
                uploadFileRowTop);
    // Created on the same top as the prepare row, 24. FormShow's first setButtons call hides the
    // prepare row and its neighbours, and after login this row moves down to make space for them.
    functionRow(ButtonConfigDevice, "ButtonConfigDevice", "form_main_button_config_tool",
                ButtonConfigDeviceHelp, "ButtonConfigDeviceHelp", LabelConfigTool, "LabelConfigTool",
                "form_main_label_config_device", firstRowTop);

    // Covers 92 to 172 in the group box, the space that the file upload row (88) and the moved
    // configuration row (120) need after login. setLoginStatus therefore hides it whenever the
    // user is logged in.
    LabelLogIn = vcl::create<THVMLabel>(GroupBoxFunctions, "LabelLogIn", {12, 92, 680, 80},
                                        QStringLiteral("form_main_log_in"));
    LabelLogIn->setAlignment(Qt::AlignCenter);
    LabelLogIn->setWordWrap(true);
    QFont large = LabelLogIn->font();
    large.setPointSize(14);
    LabelLogIn->setFont(large);
}

void TFormMain::connectHandlers() {
    // The project's own buttons take a handler through OnClick, while the plain QToolButtons
    // further down use Qt signals. The sender argument is dropped because the handlers have no use
    // for it.
    auto onClick = [this](vcl::Button* button, void (TFormMain::*handler)()) {
        button->OnClick = [this, handler](QObject*) { (this->*handler)(); };
    };
    onClick(ButtonLog, &TFormMain::ButtonLogClick);
    onClick(ButtonSearchDevice, &TFormMain::ButtonSearchDeviceClick);
    onClick(ButtonUploadDevice, &TFormMain::ButtonUploadDeviceClick);
    onClick(ButtonUploadFile, &TFormMain::ButtonUploadFileClick);
    onClick(ButtonPrepareDevice, &TFormMain::ButtonPrepareDeviceClick);
    onClick(ButtonConfigDevice, &TFormMain::ButtonConfigDeviceClick);

    connect(ButtonUploadHelp, &QToolButton::clicked, this, &TFormMain::ButtonUploadHelpClick);
    connect(ButtonUploadFileHelp, &QToolButton::clicked, this, &TFormMain::ButtonUploadFileHelpClick);
    connect(ButtonPrepareDeviceHelp, &QToolButton::clicked, this, &TFormMain::ButtonPrepareDeviceHelpClick);
    connect(ButtonConfigDeviceHelp, &QToolButton::clicked, this, &TFormMain::ButtonConfigDeviceHelpClick);
    // Flags and language menu items share their handlers, so both end in changeLanguage. The
    // signal is clicked because setChecked does not emit it: localize can check a flag without
    // starting another language change.
    connect(SpeedButtonEN, &QToolButton::clicked, this, &TFormMain::MenuItemEnglishClick);
    connect(SpeedButtonFI, &QToolButton::clicked, this, &TFormMain::MenuItemFinnishClick);
    connect(SpeedButtonSE, &QToolButton::clicked, this, &TFormMain::MeunItemSwedishClick);

    auto onMenu = [this](vcl::MenuItem* item, void (TFormMain::*handler)()) {
        item->OnClick = [this, handler](QObject*) { (this->*handler)(); };
    };
    onMenu(MenuItemExitProgram, &TFormMain::MenuItemExitProgramClick);
    onMenu(MenuItemOptions, &TFormMain::MenuItemOptionsClick);
    onMenu(MenuItemAccountInfo, &TFormMain::MenuItemAccountInfoClick);
    onMenu(MenuItemAbout, &TFormMain::MenuItemAboutClick);
    onMenu(MenuItemEnglish, &TFormMain::MenuItemEnglishClick);
    onMenu(MenuItemFinnish, &TFormMain::MenuItemFinnishClick);
    onMenu(MenuItemSwedish, &TFormMain::MeunItemSwedishClick);
}

// ---- Showing and closing ----

void TFormMain::FormShow() {
    const MethodTrace trace(debug_, "FormShow");
    // Starts from a logged-out window: this clears the web service's credentials and hides the
    // account controls before the user sees them.
    setLoginStatus(false);
    setButtons(false);
    localize();
    // Has to precede the login dialog, so that the proxy and server address are already in place
    // when the user logs in.
    applyConnectionSettings();
    // Posted and not called, so that this handler returns first; a modal dialog opened right here
    // would block in the middle of showing the window.
    vcl::postToUiThread([this] { showLoginDialog(); }, this);
}

void TFormMain::FormClose() {
    const MethodTrace trace(debug_, "FormClose");
    neighbours_.deviceReader->reset();
    // Emitted after the reader is reset, so that a directly connected listener finds the device
    // already released by this window.
    Q_EMIT closed();
}

// ---- Login ----

void TFormMain::showLoginDialog() {
    const MethodTrace trace(debug_, "showLoginDialog");
    neighbours_.login->showModal();
    // Takes the outcome from the login window and not from how it closed. If the user gave up,
    // this is false and setLoginStatus clears the credentials.
    setLoginStatus(neighbours_.login->loggedIn());
}

// The one place where loggedIn changes. The field is set first because updateLoginLabels reads it,
// and the labels come last because their texts and widths depend on the new state.
void TFormMain::setLoginStatus(bool value) {
    const MethodTrace trace(debug_, "setLoginStatus");
    loggedIn = value;
    if (!value)
        neighbours_.webService->setCredentials(QString(), QString());
    LabelLogIn->setVisible(!value);
    LabelServerName->setVisible(value);
    LabelServer->setVisible(value);
    setButtons(value);
    updateLoginLabels();
}

void TFormMain::updateLoginLabels() {
    const MethodTrace trace(debug_, "updateLoginLabels");
    // Sets an identifier and not a finished text, so that a later language change can translate
    // the caption again. It is generic because buttons and labels share these two members.
    auto assign = [](auto* control, const char* identifier) {
        control->TextIdentifier = QString::fromLatin1(identifier);
        control->updateCaption();
    };
    if (loggedIn) {
        assign(ButtonLog, "form_main_logout");
        assign(LabeLoginStatus, "form_main_logged_in");
        LabelUsername->setText(neighbours_.webService->getUserName());
        assign(LabelServerName, "form_main_server");
        // Shows just the host, since the configured address is a whole URL. The user name and the
        // host are data, so they have no text identifier.
        LabelServer->setText(TCommon::getHostFromUrl(neighbours_.webService->getServerAddress()));
    } else {
        assign(ButtonLog, "form_main_login");
        assign(LabeLoginStatus, "form_main_not_logged_in");
        // The user name label is emptied because it stays visible when logged out; setLoginStatus
        // hides the two server labels instead, so their old text can remain.
        LabelUsername->setText(QString());
    }
    placeLoginLabels();
}

// The login labels follow one another on their line.
void TFormMain::placeLoginLabels() {
    // The first label stays where it was created and each later one starts at the end of the one
    // before plus a gap. With the status at 126 and 80 wide, the user name goes to 126 + 80 + 2 =
    // 208; if that is 60 wide, the server caption goes to 208 + 60 + 10 = 278.
    QLabel* line[] = {LabeLoginStatus, LabelUsername, LabelServerName, LabelServer};
    const int gaps[] = {2, 10, 2};
    // All sizes are renewed before anything moves, because the positions are computed from the
    // widths of the current texts.
    for (QLabel* label : line)
        label->adjustSize();
    for (int i = 1; i < 4; ++i)
        line[i]->move(line[i - 1]->x() + line[i - 1]->width() + gaps[i - 1], line[i]->y());
}

// Asks the login window on each call and stores nothing, so a role change after a new login needs
// no refresh here.
bool TFormMain::hasProRole() const {
    return neighbours_.login->hasRole(proRole);
}

// ---- Buttons and labels ----

void TFormMain::setButtons(bool isLoggedIn) {
    const MethodTrace trace(debug_, "setButtons");
    // Uploading needs a selected device whether or not the user is logged in; preparing needs the
    // role as well, and file upload needs just the role.
    const bool deviceSelected = deviceType != RecorderGeneration::None;
    if (isLoggedIn) {
        LabelUpload->TextIdentifier = QStringLiteral("form_main_label_upload_measurement");
        LabelUpload->updateCaption();
        ButtonUploadDevice->TextIdentifier = QStringLiteral("form_main_button_upload_measurements");
        ButtonUploadDevice->updateCaption();
        const bool pro = hasProRole();
        ButtonUploadDevice->setEnabled(deviceSelected);
        ButtonPrepareDevice->setEnabled(deviceSelected && pro);
        ButtonUploadFile->setEnabled(pro);
        setAccountButtons(true);
    } else {
        // Preparing and file upload get no enabled state here because setAccountButtons hides
        // both.
        ButtonUploadDevice->setEnabled(deviceSelected);
        setAccountButtons(false);
    }
    // Configuring searches for its devices without looking at deviceType, so it needs neither a
    // selection nor a login.
    ButtonConfigDevice->setEnabled(true);
}

void TFormMain::setAccountButtons(bool visible) {
    const MethodTrace trace(debug_, "setAccountButtons");
    MenuItemAccountInfo->setVisible(visible);
    for (QWidget* control :
         std::initializer_list<QWidget*>{ButtonUploadFile, ButtonUploadFileHelp, LabelSendFile,
                                         ButtonPrepareDevice, ButtonPrepareDeviceHelp, LabelPrepareDevice})
        control->setVisible(visible);
    // When the account rows show, the configuration row goes below the file row: 88 + 25 + 7 =
    // 120. When they are hidden it takes the first row at 24, leaving the upload row at 56 as the
    // second.
    const int configTop = visible ? ButtonUploadFile->y() + ButtonUploadFile->height() + 7 : firstRowTop;
    placeRow(ButtonConfigDevice, ButtonConfigDeviceHelp, LabelConfigTool, configTop);
    LabelUpload->TextIdentifier = visible ? QStringLiteral("form_main_label_upload_measurement")
                                          : QStringLiteral("form_main_label_upload_measurement_offline");
    LabelUpload->updateCaption();
}

void TFormMain::updateDeviceLabels() {
    const MethodTrace trace(debug_, "updateDeviceLabels");
    DeviceReader& reader = *neighbours_.deviceReader;
    // Set back first because the several-devices case below replaces it with the count caption,
    // which would otherwise stick after the next selection. The caption itself is refreshed at the
    // end, when the identifier is final.
    LabelTextDeviceSerial->TextIdentifier = QStringLiteral("form_main_device_serial");
    if (deviceType == RecorderGeneration::None) {
        LabelDeviceType->setText(localizedText("form_main_label_no_device"));
        LabelDeviceSerial->setText(QStringLiteral("-"));
    } else if (deviceType == RecorderGeneration::Second && reader.getDeviceCount() > 1) {
        // With several second-generation recorders there is no single serial to show, so the field
        // holds their number: three devices give "3" beside the count caption.
        LabelDeviceType->setText(reader.getDeviceTypeName());
        LabelDeviceSerial->setText(QString::number(reader.getDeviceCount()));
        LabelTextDeviceSerial->TextIdentifier = QStringLiteral("form_main_device_count");
    } else {
        LabelDeviceType->setText(reader.getDeviceTypeName());
        LabelDeviceSerial->setText(reader.getDeviceSerial());
    }
    LabelTextDeviceSerial->updateCaption();
}

// ---- Language ----

void TFormMain::localize() {
    const MethodTrace trace(debug_, "localize");
    const int slot = localizationHandler().getLanguage();
    // The check marks follow the text table's current language, so this works for a menu click, a
    // flag click and a change made in the options window alike.
    MenuItemEnglish->setChecked(slot == TLocalizationHandler::englishSlot);
    MenuItemFinnish->setChecked(slot == TLocalizationHandler::finnishSlot);
    MenuItemSwedish->setChecked(slot == TLocalizationHandler::swedishSlot);
    const std::pair<THVMMenuItem*, QToolButton*> flags[] = {
        {MenuItemEnglish, SpeedButtonEN}, {MenuItemFinnish, SpeedButtonFI}, {MenuItemSwedish, SpeedButtonSE}};
    // Sets true and never false: in an exclusive group Qt ignores unchecking the checked button,
    // and checking another one releases it.
    for (const auto& [item, flag] : flags)
        if (item->isChecked())
            flag->setChecked(true);
    // The device texts are set directly and not through an identifier, so a caption refresh does
    // not reach them. The login labels follow because translated captions have new widths and must
    // be placed again.
    updateDeviceLabels();
    updateLoginLabels();
}

void TFormMain::changeLanguage(int languageSlot) {
    const MethodTrace trace(debug_, "changeLanguage");
    // Stored before the display changes, and as an index converted from the slot; the two
    // numberings must not be mixed.
    dbApi().setInt(QStringLiteral("ApplicationLanguage"),
                   TLocalizationHandler::languageToIndex(languageSlot));
    // The table must switch first: updateAllCaptions and localize both work from its current
    // language.
    localizationHandler().setLanguage(languageSlot);
    localizationHandler().updateAllCaptions();
    localize();
}

void TFormMain::MenuItemEnglishClick() {
    changeLanguage(TLocalizationHandler::englishSlot);
}

void TFormMain::MenuItemFinnishClick() {
    changeLanguage(TLocalizationHandler::finnishSlot);
}

void TFormMain::MeunItemSwedishClick() {
    changeLanguage(TLocalizationHandler::swedishSlot);
}

// ---- Connection options ----

void TFormMain::applyConnectionSettings() {
    const MethodTrace trace(debug_, "applyConnectionSettings");
    DBApi& options = dbApi();
    const QString address = options.getString(QStringLiteral("ProxyAddress"), QString());
    const QString portText = options.getString(QStringLiteral("ProxyPort"), QString());
    const QString user = options.getString(QStringLiteral("ProxyUsername"), QString());
    const QString password = options.getString(QStringLiteral("ProxyPassword"), QString());
    const QString endpoint =
        options.getString(QStringLiteral("NewServiceEndpointURL"), TCommon::getDefaultServiceEndpoint());
    // Stays false unless the port text passes isInteger and also fits an int. "8080" gives 8080
    // and true; a text that isInteger rejects gives port 0 and false, and the proxy is then not
    // used.
    bool converted = false;
    const int port = TCommon::isInteger(portText) ? portText.toInt(&converted) : 0;
    WebServiceClient& webService = *neighbours_.webService;
    // An integer too long for the port type is no port either.
    if (!address.isEmpty() && converted)
        webService.setProxy(address, port, user, password);
    else
        webService.setProxy(QString(), -1, QString(), QString());
    // Applied whichever way the proxy went. The method also runs after the options window closes,
    // so it overwrites earlier settings, including a proxy that has since been removed.
    webService.setServerAddress(endpoint);
}

// ---- Recorder selection and the connection check ----

void TFormMain::setCursor(Qt::CursorShape cursor) {
    vcl::setScreenCursor(cursor);
}

// Every control of the window; the window itself and its menus stay enabled.
void TFormMain::setWindowControlsEnabled(bool enabled) {
    for (QWidget* control : ClientArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        TCommon::setControlsEnabled(control, enabled);
}

void TFormMain::ButtonSearchDeviceClick() {
    const MethodTrace trace(debug_, "ButtonSearchDeviceClick");
    neighbours_.selectDevice->showModal();
    // Taken over however the dialog was closed. None makes updateDeviceLabels show the no-device
    // text and makes setButtons disable uploading and preparing.
    deviceType = neighbours_.selectDevice->deviceGeneration();
    updateDeviceLabels();
    setButtons(loggedIn);
}

// Searches for a recorder of the selected generation and runs action if one is found. The call can
// return before the search ends, so what action captures must outlive it; the callers here capture
// just this.
void TFormMain::checkDeviceConnection(std::function<void()> action) {
    const MethodTrace trace(debug_, "checkDeviceConnection");
    pendingDeviceAction = std::move(action);
    setCursor(Qt::WaitCursor);
    // Keeps the user from starting a second operation, which would replace pendingDeviceAction
    // while the first search is still running.
    setWindowControlsEnabled(false);
    DeviceReader& reader = *neighbours_.deviceReader;
    try {
        // Set before the search starts, so that a search that ends immediately still reports back.
        // With no generation selected nothing is searched, and the controls are given back
        // directly.
        reader.setOnSearchComplete([this] { onIbiDeviceSearchComplete(); });
        if (deviceType == RecorderGeneration::First)
            reader.findHavelmoorDevice();
        else if (deviceType == RecorderGeneration::Second)
            reader.findNewHavelmoorDevice();
        else
            restoreAfterDeviceSearch();
    } catch (...) {
        // The search never started: no completion will give the controls back.
        restoreAfterDeviceSearch();
        // Passed on after the restore, so the caller still sees the error but the window is not
        // left disabled under a wait cursor.
        throw;
    }
}

void TFormMain::onIbiDeviceSearchComplete() {
    const MethodTrace trace(debug_, "onIbiDeviceSearchComplete");
    // A recorder without measurements counts as found. Preparing can go on with it, and the upload
    // flows check this outcome again and show their own message.
    const int outcome = neighbours_.deviceReader->searchOutcome();
    if (outcome == NoMeasurements || outcome == MeasurementsFound)
        deviceFound();
    else
        deviceNotFound();
}

void TFormMain::deviceFound() {
    const MethodTrace trace(debug_, "deviceFound");
    setCursor(Qt::ArrowCursor);
    setWindowControlsEnabled(true);
    // Must follow setWindowControlsEnabled, which enables controls without regard to login, role
    // or device; this puts those limits back.
    setButtons(loggedIn);
    updateDeviceLabels();
    // Moved to a local and the member cleared before the call, so that an action that starts
    // another device check can store its own follow-up without losing it afterwards.
    const std::function<void()> action = std::move(pendingDeviceAction);
    pendingDeviceAction = nullptr;
    // A search that ends after the program was asked to end starts no flow.
    if (action && !vcl::programEndRequested())
        action();
}

void TFormMain::deviceNotFound() {
    const MethodTrace trace(debug_, "deviceNotFound");
    // The controls come back before the message box opens, and the stored action is dropped so
    // that no later completion can run it.
    setCursor(Qt::ArrowCursor);
    setWindowControlsEnabled(true);
    setButtons(loggedIn);
    pendingDeviceAction = nullptr;
    // The message names the device from its label, so it has to be shown before
    // resetSelectedDevice replaces that label with the no-device text.
    showModalMsgDlg(DialogButtons::Ok, DialogIcon::Information,
                    textWithValue(localizedText("form_main_text5"), LabelDeviceType->text()), false);
    resetSelectedDevice();
}

// Shared by the configuration search and by device checks that end without a completion callback.
// It shows no message and leaves the selection alone.
void TFormMain::restoreAfterDeviceSearch() {
    const MethodTrace trace(debug_, "restoreAfterDeviceSearch");
    setCursor(Qt::ArrowCursor);
    setWindowControlsEnabled(true);
    setButtons(loggedIn);
}

void TFormMain::resetSelectedDevice() {
    const MethodTrace trace(debug_, "resetSelectedDevice");
    neighbours_.deviceReader->reset();
    // Cleared before the two refreshes because both read it; in the other order the buttons would
    // stay enabled for a device that is gone.
    deviceType = RecorderGeneration::None;
    setButtons(loggedIn);
    updateDeviceLabels();
}

// Ends a finished operation but keeps deviceType, unlike resetSelectedDevice. The buttons stay
// enabled and the next click searches for the same generation; the serial turns to a dash because
// the reader no longer holds a device.
void TFormMain::finishDeviceOperation() {
    const MethodTrace trace(debug_, "finishDeviceOperation");
    neighbours_.deviceReader->reset();
    LabelDeviceSerial->setText(QStringLiteral("-"));
}

// ---- Loading and preparing ----

void TFormMain::ButtonUploadDeviceClick() {
    const MethodTrace trace(debug_, "ButtonUploadDeviceClick");
    // The flow is chosen at the click and stored with the search, so its completion does not look
    // at the login again.
    if (loggedIn)
        checkDeviceConnection([this] { uploadFromDevice(); });
    else
        checkDeviceConnection([this] { uploadOffline(); });
}

void TFormMain::uploadFromDevice() {
    const MethodTrace trace(debug_, "uploadFromDevice");
    DeviceReader& reader = *neighbours_.deviceReader;
    if (reader.searchOutcome() == NoMeasurements) {
        showModalMsgDlg(DialogButtons::Ok, DialogIcon::Information,
                        textWithValue(localizedText("form_main_message_no_logs"), reader.getDeviceTypeName()),
                        false);
        return;
    }
    // The role is tested first, so a user without it gets the single-user upload even with several
    // recorders attached. With the role, two or more second-generation recorders go to the
    // multi-device window and the rest to the multi-user flow.
    if (!hasProRole()) {
        // The callback is set before start because this flow reports its own end. Where a modal
        // window does the work, finishDeviceOperation can simply follow showModal.
        neighbours_.singleUserUpload->setOnFinished([this] { finishDeviceOperation(); });
        neighbours_.singleUserUpload->start();
    } else if (deviceType == RecorderGeneration::Second && reader.getDeviceCount() > 1) {
        neighbours_.multiDeviceLoad->showModal();
        finishDeviceOperation();
    } else {
        neighbours_.multiUser->setOnProcessFinished([this] { finishDeviceOperation(); });
        neighbours_.multiUser->uploadFromDevice(deviceType);
    }
}

void TFormMain::uploadOffline() {
    const MethodTrace trace(debug_, "uploadOffline");
    DeviceReader& reader = *neighbours_.deviceReader;
    if (reader.searchOutcome() == NoMeasurements) {
        showModalMsgDlg(DialogButtons::Ok, DialogIcon::Information,
                        textWithValue(localizedText("form_main_message_no_logs"), reader.getDeviceTypeName()),
                        false);
        return;
    }
    // The same split as in uploadFromDevice but without roles, since nobody is logged in: several
    // second-generation recorders get a window, and a single one is saved with a completion
    // callback.
    if (deviceType == RecorderGeneration::Second && reader.getDeviceCount() > 1) {
        neighbours_.multiLoadOffline->showModal();
        finishDeviceOperation();
    } else {
        neighbours_.offlineSave->setOnFinished([this] { finishDeviceOperation(); });
        neighbours_.offlineSave->start();
    }
}

void TFormMain::ButtonPrepareDeviceClick() {
    const MethodTrace trace(debug_, "ButtonPrepareDeviceClick");
    // Login and role are not tested here: setButtons hides the button without a login and disables
    // it without the role.
    checkDeviceConnection([this] { prepareDevice(); });
}

void TFormMain::prepareDevice() {
    const MethodTrace trace(debug_, "prepareDevice");
    // The firmware window comes before preparation, and just for the second generation.
    // Preparation follows however that window is closed.
    if (deviceType == RecorderGeneration::Second && neighbours_.firmwareUpgrade->isUpgradeNeeded())
        neighbours_.firmwareUpgrade->showModal();
    // For the second generation a count of 0 or 1 takes the single-device window and 2 or more the
    // multi-device one. A first-generation recorder takes the single-device window without asking
    // for a count.
    if (deviceType == RecorderGeneration::First ||
        (deviceType == RecorderGeneration::Second && neighbours_.deviceReader->getDeviceCount() < 2)) {
        neighbours_.prepareDevices->setMultiMode(false);
        neighbours_.prepareDevices->showModal();
    } else if (deviceType == RecorderGeneration::Second) {
        neighbours_.multiPrepareDevices->showModal();
    }
    finishDeviceOperation();
}

// ---- Configuring ----

void TFormMain::ButtonConfigDeviceClick() {
    // Shows the progress window and blocks the controls, then leaves the search to a posted call.
    // Run directly, the search would hold the UI thread before the progress window could be
    // painted.
    const MethodTrace trace(debug_, "ButtonConfigDeviceClick");
    FormProgress->setTextId(QStringLiteral("form_hartwatch_conf_text28"));
    FormProgress->setCaptionId(QStringLiteral("form_hartwatch_conf_text27"));
    FormProgress->setMarquee(true);
    FormProgress->show();
    setCursor(Qt::WaitCursor);
    setWindowControlsEnabled(false);
    // The search runs once the progress window has been drawn.
    vcl::postToUiThread([this] { searchConfigurableDevices(); }, this);
}

void TFormMain::searchConfigurableDevices() {
    const MethodTrace trace(debug_, "searchConfigurableDevices");
    // Each way out of the search has to run this once, and before any other window opens;
    // otherwise the progress window and the wait cursor would stay over the dialog.
    auto endSearch = [this] {
        FormProgress->close();
        restoreAfterDeviceSearch();
    };
    // The program may have been asked to end between the click and this posted call. The window is
    // still restored, but no device is touched.
    if (vcl::programEndRequested()) {
        endSearch();
        return;
    }
    try {
        // The kinds are tried in a fixed order: one new device, several new devices, then the
        // older kind. The first that answers decides which window opens, so a later kind is not
        // looked for when an earlier one is attached.
        if (neighbours_.newHartwatchConf->connectDevice()) {
            endSearch();
            // Asked after the progress window has closed, as the firmware window is modal too. The
            // configuration window opens afterwards in either case.
            if (neighbours_.firmwareUpgrade->isUpgradeNeeded())
                neighbours_.firmwareUpgrade->showModal();
            neighbours_.newHartwatchConf->showModal();
        } else if (neighbours_.multiNewHartwatchConf->hasSeveralDevices()) {
            endSearch();
            neighbours_.multiNewHartwatchConf->showModal();
        } else if (neighbours_.hartwatchConf->connectDevice()) {
            endSearch();
            neighbours_.hartwatchConf->showModal();
        } else {
            endSearch();
            showMessageId(QStringLiteral("form_main_message_no_device_found"));
            // Also refreshes the device labels, so this branch returns without reaching the update
            // at the end.
            resetSelectedDevice();
            return;
        }
    } catch (...) {
        // The try block also covers the dialogs opened after endSearch. The progress window still
        // being visible shows that the error came during the search and that the cleanup has not
        // run yet.
        if (FormProgress->isVisible())
            endSearch();
        throw;
    }
    updateDeviceLabels();
}

// ---- Files ----

void TFormMain::ButtonUploadFileClick() {
    const MethodTrace trace(debug_, "ButtonUploadFileClick");
    // Joined below with ";;", the separator Qt expects between file dialog filters.
    const QStringList filters{localizedText("form_main_open_file_filter_all"),
                              localizedText("form_main_open_file_filter_hvx"),
                              localizedText("form_main_open_file_filter_sdf")};
    const QStringList files =
        vcl::openFilesDialog({this, localizedText("form_main_open_file_title"), common().getFilesRootDir(),
                              filters.join(QStringLiteral(";;")), true});
    if (files.isEmpty())
        return;
    // The first file decides for the whole selection. suffix takes the part after the last dot and
    // the case is ignored, so "week.1.HVX" is handled as hvx.
    const QString extension = QFileInfo(files.first()).suffix().toLower();
    if (extension == QLatin1String("hvx"))
        uploadHvxFile(files);
    else if (extension == QLatin1String("sdf"))
        uploadSdfFiles(files);
    else
        showMessageId(QStringLiteral("form_main_file_upload_extions"));
}

void TFormMain::uploadHvxFile(const QStringList& files) {
    // An hvx upload takes exactly one file, although the dialog allows several because sdf files
    // can be sent together.
    if (files.size() > 1) {
        showMessageId(QStringLiteral("form_main_button_upload_hvx_error"));
        return;
    }
    if (!hasProRole()) {
        showMessageId(QStringLiteral("form_main_hvx_upload_no_pro_role"));
        return;
    }
    neighbours_.hvxReader->setFileName(files.first());
    neighbours_.hvxReader->showModal();
}

void TFormMain::uploadSdfFiles(const QStringList& files) {
    UserSelectionWindow& selection = *neighbours_.userSelection;
    // Set on each opening because the selection window is shared and would otherwise keep the
    // options of its previous use.
    selection.setResetSearch(true);
    selection.setHideAddPerson(false);
    selection.showModal();
    // Any other result ends the upload before the sdf reader has been given files or a user.
    if (selection.result() != 1)
        return;
    // A chosen id that the last search does not know has no user to upload for.
    const std::optional<std::int64_t> userId = selection.getUserById(selection.selectedId());
    if (!userId)
        return;
    // Files and user must both be set before the window opens, since showModal does not return
    // until it closes.
    neighbours_.sdfReader->setFiles(files);
    neighbours_.sdfReader->setUserId(*userId);
    neighbours_.sdfReader->showModal();
}

// ---- Log button and menus ----

void TFormMain::ButtonLogClick() {
    const MethodTrace trace(debug_, "ButtonLogClick");
    if (!loggedIn) {
        showLoginDialog();
        return;
    }
    // Comes before the question, so the answer decides just whether the window closes. With No it
    // stays open in the logged-out state, and the next click opens the login dialog.
    setLoginStatus(false);
    TFormHVMDialog question(this);
    question.setButtons(DialogButtons::YesNo);
    question.setIcon(DialogIcon::Question);
    question.setTitleId(QStringLiteral("form_login_title"));
    question.setMessageId(QStringLiteral("form_main_logout_question"));
    question.showModal();
    if (question.result == vcl::mrYes)
        close();
}

void TFormMain::MenuItemExitProgramClick() {
    close();
}

void TFormMain::MenuItemOptionsClick() {
    const MethodTrace trace(debug_, "MenuItemOptionsClick");
    neighbours_.options->showModal();
    // The options window can change the language, the proxy and the endpoint, so both refreshes
    // run however it was closed. The extra message concerns a changed endpoint and appears just
    // while someone is logged in.
    localize();
    applyConnectionSettings();
    if (loggedIn && neighbours_.options->endpointChanged())
        showMessageId(QStringLiteral("form_main_message_connection_settings_changed"));
}

void TFormMain::MenuItemAccountInfoClick() {
    const MethodTrace trace(debug_, "MenuItemAccountInfoClick");
    neighbours_.accountInfo->showModal();
    // The account window may have changed the name. A new text has a new width, so the labels
    // after it must be placed again.
    LabelUsername->setText(neighbours_.webService->getUserName());
    placeLoginLabels();
}

void TFormMain::MenuItemAboutClick() {
    neighbours_.about->showModal();
}

void TFormMain::MenuItemUserGuideClick() {
    const QString manual =
        TCommon::getApplicationDir() + QStringLiteral("/Documents/UploaderUserManual-en.pdf");
    if (QFileInfo::exists(manual))
        shellopener::open(manual);
}

// ---- Help and messages ----

void TFormMain::ButtonUploadHelpClick() {
    // Follows the login state like the upload row's label, so the help describes what the button
    // will do now.
    showMessageId(loggedIn ? QStringLiteral("form_main_help_rrData")
                           : QStringLiteral("form_main_help_rrData_offline"));
}

void TFormMain::ButtonUploadFileHelpClick() {
    showMessageId(QStringLiteral("form_main_help_upload_file"));
}

void TFormMain::ButtonPrepareDeviceHelpClick() {
    showMessageId(QStringLiteral("form_main_help_prepare_device"));
}

void TFormMain::ButtonConfigDeviceHelpClick() {
    showMessageId(QStringLiteral("form_main_help_configure_device"));
}

void TFormMain::showMessageId(const QString& identifier) {
    showModalMsgDlg(DialogButtons::Ok, DialogIcon::Information, identifier, true);
}

// With isIdentifier true the box looks up the text itself; false is for text already localized and
// filled in, such as a sentence with a device name. The call blocks until the box closes and does
// not report the chosen button.
void TFormMain::showModalMsgDlg(DialogButtons buttons, DialogIcon icon, const QString& message,
                                bool isIdentifier) {
    const MethodTrace trace(debug_, "showModalMsgDlg");
    TFormHVMDialog box(this);
    box.setTitleId(QStringLiteral("form_main_message_title"));
    if (isIdentifier)
        box.setMessageId(message);
    else
        box.setMessage(message);
    box.setButtons(buttons);
    box.setIcon(icon);
    box.showModal();
}

// Lets other code report a device's state in this window's style. The name is not used for
// NoneFound, where there is no device to name, and a connection problem is the one kind shown as a
// warning.
void TFormMain::showDeviceMessage(const QString& deviceName, DeviceMessage kind) {
    const MethodTrace trace(debug_, "showDeviceMessage");
    switch (kind) {
    case DeviceMessage::ConnectionProblem:
        showModalMsgDlg(DialogButtons::Ok, DialogIcon::Warning,
                        textWithValue(localizedText("form_main_message_connection_problem"), deviceName),
                        false);
        break;
    case DeviceMessage::NoLogs:
        showModalMsgDlg(DialogButtons::Ok, DialogIcon::Information,
                        textWithValue(localizedText("form_main_message_no_logs"), deviceName), false);
        break;
    case DeviceMessage::Found:
        showModalMsgDlg(DialogButtons::Ok, DialogIcon::Information,
                        textWithValue(localizedText("form_main_message_device_found"), deviceName), false);
        break;
    case DeviceMessage::NoneFound:
        showMessageId(QStringLiteral("form_main_message_no_device_found"));
        break;
    }
}

void TFormMain::showUploadCompletedMessage() {
    showMessageId(QStringLiteral("form_main_message_upload_completed"));
}

void TFormMain::showWebServiceErrorMessage(const QString& cause) {
    // Without a cause the plain identifier is enough. With one, the sentence is localized here and
    // the cause appended after a space, so the result must go out as finished text and not as an
    // identifier.
    if (cause.isEmpty()) {
        showModalMsgDlg(DialogButtons::Ok, DialogIcon::Error,
                        QStringLiteral("form_main_message_web_service_error"), true);
        return;
    }
    showModalMsgDlg(DialogButtons::Ok, DialogIcon::Error,
                    localizedText("form_main_message_web_service_error") + u' ' + cause, false);
}

void TFormMain::showUpdateRequiredMessage() {
    showModalMsgDlg(DialogButtons::Ok, DialogIcon::Error, QStringLiteral("form_automatic_update_text10"),
                    true);
}
