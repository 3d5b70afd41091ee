#pragma once

#include <QString>

// Texts and option keys the recorder set-up windows share.
namespace recorderconf {

// The title of the set-up windows and of their message boxes.
inline const QString windowTitleId = QStringLiteral("form_hartwatch_conf_text1");
// Whether preparing a recorder also sets its clock.
inline const QString autoSyncClockOption = QStringLiteral("AutoSyncZizarUradClock");

} // namespace recorderconf
