// The step
//   shot:Window/name   once the window is visible and exposed, saves its picture as <name>.png in
//                      the folder ZEREDIRA_UI_SCRIPT_SHOTS names and writes "ui-script: saved
//                      <path>" (or "ui-script: not saved <path>"), then one line
//                      "ui-script: clipped <name>: <control> ..." for each text of the window that
//                      does not fit where it is drawn (testsupport/TextFit.h).
#include "testsupport/TextFit.h"
#include "testsupport/uiscript/Report.h"
#include "testsupport/uiscript/UiScript.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

namespace {

bool takeShot(const QString& argument) {
    QWidget* window = UiScript::visibleWindow(argument.section(u'/', 0, 0));
    if (!window || !window->windowHandle() || !window->windowHandle()->isExposed())
        return false;
    const QString name = argument.section(u'/', 1);
    const QDir folder(qEnvironmentVariable("ZEREDIRA_UI_SCRIPT_SHOTS"));
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    const bool saved = folder.mkpath(QStringLiteral(".")) && window->grab().save(path);
    reportLine(saved ? "saved" : "not saved", path);
    for (const QString& clipped : testsupport::clippedTexts(*window))
        reportLine("clipped", name + QStringLiteral(": ") + clipped);
    return true;
}

[[maybe_unused]] const bool added = UiScript::addStepKind(QStringLiteral("shot:"), takeShot);

} // namespace
