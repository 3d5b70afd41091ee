#include "testsupport/uiscript/EndReport.h"
#include "testsupport/uiscript/LoginDriver.h"
#include "testsupport/uiscript/MessageBoxes.h"
#include "testsupport/uiscript/UiScript.h"

#include <QGenericPlugin>

// Qt loads generic plugins named in QT_QPA_GENERIC_PLUGINS from the "generic" folder of
// QT_PLUGIN_PATH while the application object is made, so the script needs nothing from the
// program. What it does comes from the environment:
//   ZEREDIRA_UI_SCRIPT        the steps (UiScript.h);
//   ZEREDIRA_UI_SCRIPT_BOXES  "answer": every message box is closed as by its close box (they
//                             are written to standard error in any case, see MessageBoxes.h);
//   ZEREDIRA_UI_SCRIPT_LOGIN  "cancel" or "name:password": the login dialog's answer
//                             (LoginDriver.h);
//   ZEREDIRA_UI_SCRIPT_SHOTS  the folder the step "shot:" saves its pictures in (ScreenshotStep.cpp).
// The files the program still has open at its end are reported (EndReport.h).
class UiScriptPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "UiScriptPlugin.json")

public:
    QObject* create(const QString&, const QString&) override {
        auto* report = new EndReport;
        new UiScript(qEnvironmentVariable("ZEREDIRA_UI_SCRIPT").split(u';', Qt::SkipEmptyParts), report);
        new MessageBoxes(qEnvironmentVariable("ZEREDIRA_UI_SCRIPT_BOXES") == QLatin1String("answer")
                             ? MessageBoxes::Mode::Answer
                             : MessageBoxes::Mode::Report,
                         report);
        if (const QString login = qEnvironmentVariable("ZEREDIRA_UI_SCRIPT_LOGIN"); !login.isEmpty())
            new LoginDriver(login, report);
        return report;
    }
};

#include "UiScriptPlugin.moc"
