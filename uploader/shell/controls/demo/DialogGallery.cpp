/*
 * Creates sample windows for the message dialogs, the progress window, the localized controls and
 * the grid, filled with fixed data. Small builders each return one finished window, and
 * buildDialogGallery collects them with a name and a modal flag. Controls inside the windows are
 * created with plain new and belong to their Qt parent, so the returned pointer owns the whole
 * tree. The lookup hooks have to be bound before the builders run, because one of them refreshes
 * captions.
 */
#include "shell/controls/demo/DialogGallery.h"

#include "platform/vcl/Form.h"
#include "platform/vcl/StringGrid.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/controls/TFormProgress.h"
#include "shell/controls/THVMTimePicker.h"
#include "shell/controls/TImageButton.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QHeaderView>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QTableWidget>

namespace {

// Sets the title and messages by identifier, where languageQuestion passes finished texts. The
// messages are handed over one by one in list order; the callers here pass a single one.
std::unique_ptr<TFormHVMDialog> box(const QString& titleId, const QStringList& messageIds,
                                    DialogButtons buttons, DialogIcon icon) {
    auto dialog = std::make_unique<TFormHVMDialog>();
    dialog->setTitleId(titleId);
    for (const QString& id : messageIds)
        dialog->setMessageId(id);
    dialog->setButtons(buttons);
    dialog->setIcon(icon);
    return dialog;
}

// Looks its texts up once, while the dialog is being built: the title in the language current at
// that moment, the question in English, and each language name in that language itself.
std::unique_ptr<QWidget> languageQuestion() {
    auto dialog = std::make_unique<TFormHVMDialog>();
    const TLocalizationHandler& texts = localizationHandler();
    dialog->setTitle(texts.getText(QStringLiteral("gen_application_name")));
    dialog->setMessage(
        texts.getTextInLanguage(TLocalizationHandler::englishSlot, QStringLiteral("gen_language")));
    // The position in the list is not the language slot: the third entry, Swedish, is read from
    // slot 3, not 2.
    dialog->setRadioItems({texts.getTextInLanguage(0, QStringLiteral("gen_language_finnish")),
                           texts.getTextInLanguage(1, QStringLiteral("gen_language_english")),
                           texts.getTextInLanguage(3, QStringLiteral("gen_language_swedish"))});
    dialog->setButtons(DialogButtons::OkCancel);
    dialog->setIcon(DialogIcon::Question);
    dialog->arrangeControls();
    return dialog;
}

// No progress value is supplied here, so the bar runs in marquee mode.
std::unique_ptr<QWidget> progressWindow() {
    auto progress = std::make_unique<TFormProgress>();
    progress->setCaptionId(QStringLiteral("gen_application_name"));
    progress->setTextId(QStringLiteral("form_main_text1"));
    progress->setMarquee(true);
    return progress;
}

// Lays out one sample of each control at fixed coordinates in a 420 by 300 form. Most captions are
// given as identifiers; the window title, the menu title and the time format label are fixed
// texts.
std::unique_ptr<QWidget> controlsWindow() {
    auto form = std::make_unique<vcl::Form>();
    form->setWindowTitle(QStringLiteral("Localized controls"));
    form->setClientSize(420, 300);
    auto* menuBar = new QMenuBar(form.get());
    menuBar->setGeometry(0, 0, 420, 22);
    QMenu* menu = menuBar->addMenu(QStringLiteral("Menu"));
    auto* options = new THVMMenuItem(menu, QStringLiteral("form_main_menu_options"));
    options->AddDotsToCaption = true;
    menu->addAction(options);
    for (const char* id : {"gen_language_finnish", "gen_language_english", "gen_language_swedish"}) {
        auto* item = new THVMMenuItem(menu, QString::fromLatin1(id));
        item->setRadioItem(1);
        menu->addAction(item);
    }
    auto* group = new THVMGroupBox(form.get(), QStringLiteral("gen_actions"));
    // The controls made next are children of the group, so their positions count from its corner:
    // the label at (10, 22) lies at (18, 52) in the form.
    group->setGeometry(8, 30, 200, 120);
    (new THVMLabel(group, QStringLiteral("gen_username")))->setGeometry(10, 22, 180, 17);
    (new THVMEdit(group))->setGeometry(10, 40, 180, 21);
    (new THVMCheckBox(group, QStringLiteral("gen_select")))->setGeometry(10, 66, 180, 17);
    (new THVMRadioButton(group, QStringLiteral("gen_button_on")))->setGeometry(10, 88, 80, 17);
    (new THVMRadioButton(group, QStringLiteral("gen_button_off")))->setGeometry(100, 88, 80, 17);
    auto* pages = new vcl::PageControl(form.get());
    pages->setGeometry(216, 30, 196, 120);
    new THVMTabSheet(pages, QStringLiteral("gen_username"));
    new THVMTabSheet(pages, QStringLiteral("gen_password"));
    auto* speed = new THVMSpeedButton(form.get(), QStringLiteral("gen_language_english"));
    speed->setGeometry(8, 160, 100, 24);
    auto* button = new THVMButton(form.get(), QStringLiteral("gen_button_apply"));
    button->setGeometry(116, 160, 90, 25);
    auto* bitButton = new THVMBitBtn(form.get(), QStringLiteral("gen_button_close"));
    bitButton->setIcon(form->style()->standardIcon(QStyle::SP_DialogCloseButton));
    bitButton->setGeometry(214, 160, 90, 25);
    (new THVMLabel(form.get(), QStringLiteral("form_options_text12")))->setGeometry(8, 196, 300, 17);
    auto* picker = new THVMTimePicker(form.get());
    picker->setGeometry(8, 216, 90, 21);
    // The form is still hidden, so the resize event for the new geometry has yet to come; this
    // lays out the three fields now.
    picker->scale();
    // The picker holds time in days of 1440 minutes, so this is five minutes.
    picker->SetTime(5.0 / 1440);
    auto* format = new QLabel(QStringLiteral("(hh:mm:ss)"), form.get());
    // Placed from the picker's real edge, at 8 + 90 + 8 = 106, so it moves along if the picker is
    // made wider.
    format->setGeometry(picker->x() + picker->width() + 8, 218, 80, 17);
    auto* imageButton = new TImageButton(form.get());
    imageButton->setGeometry(8, 250, 36, 36);
    imageButton->SetPicture(form->style()->standardIcon(QStyle::SP_DialogOpenButton).pixmap(32, 32));
    // Gives the raised edge without a mouse over the button, so it can be seen in a still picture;
    // the next leave event removes it again.
    imageButton->PanelMouseEnter();
    // Runs once all controls exist, because a refresh reaches only controls that have been
    // created.
    updateLocalizedCaptions();
    return form;
}

// Shows the same data in two grids, one below the other: the first is only sorted, the second is
// also grouped by name.
std::unique_ptr<QWidget> gridWindow() {
    auto form = std::make_unique<vcl::Form>();
    form->setWindowTitle(QStringLiteral("Grid"));
    form->setClientSize(560, 330);
    // Cells are addressed as column, then row, and row 0 holds the headers. The form owns each
    // grid, so the returned pointer is valid only as long as the form is.
    const auto makeGrid = [&](int top) {
        auto* grid = new vcl::StringGrid(form.get());
        grid->setGeometry(8, top, 544, 150);
        grid->setColCount(4);
        grid->setDefaultRowHeight(21);
        const TLocalizationHandler& texts = localizationHandler();
        grid->setCell(0, 0, texts.getText(QStringLiteral("gen_select")));
        grid->setCell(1, 0, texts.getText(QStringLiteral("gen_start_time")));
        grid->setCell(2, 0, texts.getText(QStringLiteral("gen_duration")));
        grid->setCell(3, 0, texts.getText(QStringLiteral("gen_actions")));
        // One name occurs twice, so that grouping by this column has two rows to bring together.
        const QStringList names{"Virtanen", "Andersson", "Virtanen", "Smith"};
        // One row more than there are names, for the header: four names give five rows.
        grid->setRowCount(int(names.size()) + 1);
        for (int i = 0; i < names.size(); ++i) {
            // Start times run backwards from 9 March in row 1 to 6 March in row 4, so an ascending
            // sort by time has to reverse the rows. They are written in the grid's own date
            // format.
            const int row = i + 1;
            grid->addCheckBox(0, row, i % 2 == 0);
            grid->setCellAlignment(0, row, Qt::AlignCenter);
            grid->setCell(1, row,
                          QDateTime(QDate(2024, 3, 9 - i), QTime(8, 30)).toString(grid->dateTimeFormat()));
            // Gives 01:15:00 to 04:15:00. The leading zero is part of the pattern, so the hours
            // keep two digits only up to nine rows.
            grid->setCell(2, row, QStringLiteral("0%1:15:00").arg(i + 1));
            grid->setCell(3, row, names[i]);
            grid->addButton(3, row, 50, 18, QStringLiteral("Select"), Qt::AlignRight);
        }
        // Colours the start time of Andersson, who is in row 2 at this point; the sort comes
        // later.
        grid->setCellColor(1, 2, QColor(255, 0, 0));
        grid->setCellFontColor(1, 2, Qt::white);
        // The column has to be declared as dates before sortByColumn runs, since that sort is
        // meant to use the style.
        grid->setSortStyle(1, vcl::SortStyle::DateTime);
        grid->setSortOnHeaderClick(true);
        grid->sortByColumn(1);
        grid->autoSizeColumns(true, 4);
        return grid;
    };
    makeGrid(8);
    // The first grid ends at 8 + 150 = 158, so 170 leaves a gap of 12, and the second ends at 320
    // inside the 330 high form. Column 3 holds the names.
    makeGrid(170)->group(3);
    return form;
}

} // namespace

std::vector<GalleryItem> buildDialogGallery() {
    // Without a bound lookup a caption refresh changes nothing, so this precedes controlsWindow,
    // which does such a refresh.
    connectLocalizedControls();
    std::vector<GalleryItem> items;
    // The lambda is called on the spot. It adds the check box while the dialog still has its own
    // type; in the item it is held only as a QWidget.
    items.push_back({QStringLiteral("message_yes_no_question"),
                     [] {
                         auto question = box(QStringLiteral("form_merge_tool_text1"),
                                             {QStringLiteral("form_merge_tool_text2")}, DialogButtons::YesNo,
                                             DialogIcon::Question);
                         question->setCheckBoxTextId(QStringLiteral("form_merge_tool_text3"));
                         return question;
                     }(),
                     true});
    items.push_back(
        {QStringLiteral("message_ok_cancel_warning"),
         box(QStringLiteral("form_multi_user_upload_text1"), {QStringLiteral("form_multi_user_upload_text8")},
             DialogButtons::OkCancel, DialogIcon::Warning),
         true});
    items.push_back(
        {QStringLiteral("message_ok_error"),
         box(QStringLiteral("form_main_message_title"),
             {QStringLiteral("form_main_message_web_service_error")}, DialogButtons::Ok, DialogIcon::Error),
         true});
    items.push_back({QStringLiteral("message_ok_information"),
                     box(QStringLiteral("form_main_message_title"),
                         {QStringLiteral("form_main_message_upload_completed")}, DialogButtons::Ok,
                         DialogIcon::Information),
                     true});
    // This dialog has no buttons to close it with and is not modal, so the demo's launcher button
    // both shows and hides it.
    items.push_back({QStringLiteral("message_no_buttons"),
                     box(QStringLiteral("gen_application_name"), {QStringLiteral("form_main_text1")},
                         DialogButtons::None, DialogIcon::Information),
                     false});
    items.push_back({QStringLiteral("message_radio_list"), languageQuestion(), true});
    items.push_back({QStringLiteral("progress_window"), progressWindow(), false});
    items.push_back({QStringLiteral("localized_controls"), controlsWindow(), false});
    items.push_back({QStringLiteral("string_grid"), gridWindow(), false});
    return items;
}
