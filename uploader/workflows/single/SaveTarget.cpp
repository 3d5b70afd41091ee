#include "workflows/single/SaveTarget.h"

#include <QFileInfo>

namespace singleflows {

SaveTarget saveTarget(const QString& chosenPath) {
    const QFileInfo chosen(chosenPath);
    QString name = chosen.fileName();
    name = name.mid(name.lastIndexOf(u'\\') + 1);
    return {chosen.absolutePath(), name};
}

} // namespace singleflows
