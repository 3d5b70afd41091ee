/*
 * Builds the modal dialogs of the reader windows and turns the user's answer into plain return
 * values. The information boxes share showInformation, while the kept-logs box and the merge
 * question assemble their message from localized text. Each call returns only after its box has
 * closed, and the boxes that take the window's caption need a non-null owner.
 */
#include "recorders/reading/ReaderBoxes.h"

#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"

namespace reading {

namespace {

bool showInformation(QWidget* owner, const QString& messageId, const QString& checkBoxTextId) {
    TFormHVMDialog box(owner);
    box.setTitle(owner->windowTitle());
    box.setMessageId(messageId);
    if (!checkBoxTextId.isEmpty())
        box.setCheckBoxTextId(checkBoxTextId);
    box.setButtons(DialogButtons::Ok);
    box.setIcon(DialogIcon::Information);
    box.showModal();
    // The check box state is returned even when no check box was asked for; informationBox ignores
    // it.
    return box.isChecked();
}

// A paragraph of its own: the looked-up text with its "%s" replaced by the starts, one a line;
// nothing without starts.
QString startsParagraph(const char* textId, const std::vector<TDateTime>& starts) {
    if (starts.empty())
        return {};
    QString list;
    for (const TDateTime& start : starts)
        list += u'\n' + start.toDisplayText();
    return QStringLiteral("\n\n") + localizedText(textId).replace(QStringLiteral("%s"), list);
}

} // namespace

void informationBox(QWidget* owner, const QString& messageId) {
    showInformation(owner, messageId, {});
}

bool warningWithOption(QWidget* owner, const QString& messageId) {
    return showInformation(owner, messageId, QStringLiteral("form_dezuriv_reader_text14"));
}

void logsKeptBox(QWidget* owner, const KeptLogs& kept) {
    TFormHVMDialog box(owner);
    box.setTitle(owner->windowTitle());
    box.setMessage(localizedText(QStringLiteral("form_hartwatch_reader_erase_kept")) +
                   startsParagraph("form_hartwatch_reader_erase_kept_not_saved", kept.notSaved) +
                   startsParagraph("form_hartwatch_reader_erase_kept_on_service", kept.onService));
    box.setButtons(DialogButtons::Ok);
    box.setIcon(DialogIcon::Information);
    box.showModal();
}

MergeAnswer askMerge(QWidget* owner, TDateTime limit) {
    TFormHVMDialog box(owner);
    box.setTitleId(QStringLiteral("form_merge_tool_text1"));
    box.setMessage(localizedText(QStringLiteral("form_merge_tool_text2"))
                       .replace(QStringLiteral("%s"), limit.format(QStringLiteral("h:nn:ss"))));
    box.setCheckBoxTextId(QStringLiteral("form_merge_tool_text3"));
    box.setButtons(DialogButtons::YesNo);
    box.setIcon(DialogIcon::Question);
    box.showModal();
    // Any result other than mrYes counts as no, and the check box is reported with either answer.
    return {box.result == vcl::mrYes, box.isChecked()};
}

} // namespace reading
