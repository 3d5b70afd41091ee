/*
 * Reads the process's descriptor links under /proc/self/fd when the object is destroyed, and
 * separately reports when this library's static objects go.
 */
#include "testsupport/uiscript/EndReport.h"

#include "testsupport/uiscript/Report.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

struct StaticObjectsEnd {
    ~StaticObjectsEnd() { reportLine("static objects destroyed", QString()); }
} staticObjectsEnd;

} // namespace

EndReport::~EndReport() {
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    QStringList open;
    for (const QString& descriptor : descriptors.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFileInfo(descriptors.filePath(descriptor)).symLinkTarget();
        // Pipes and sockets link to names that are no file's path, so they drop out here.
        if (QFileInfo(target).isFile())
            open << target;
    }
    open.sort();
    reportLine("open at the end:", open.join(u';'));
}
