#include "testsupport/uiscript/UiScript.h"

#include <QGenericPlugin>

// Qt loads generic plugins named in QT_QPA_GENERIC_PLUGINS from the "generic" folder of
// QT_PLUGIN_PATH while the application object is made, so the script needs nothing from the
// program.
class UiScriptPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "UiScriptPlugin.json")

public:
    QObject* create(const QString&, const QString&) override {
        const QString script = qEnvironmentVariable("ZEREDIRA_UI_SCRIPT");
        return new UiScript(script.split(u';', Qt::SkipEmptyParts));
    }
};

#include "UiScriptPlugin.moc"
