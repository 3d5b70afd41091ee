/*
 * Builds the whole gallery up front, then runs a launcher window with a language box and one
 * button for each gallery item. The buttons work on plain pointers into the gallery, which keeps
 * ownership until main returns, after the event loop has ended.
 */
#include "platform/vcl/Application.h"
#include "platform/vcl/Form.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/controls/demo/DialogGallery.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

// Shows each dialog and control of the shell; the language box switches the texts of all
// localized controls.
int main(int argc, char** argv) {
    vcl::Application app(argc, argv);
    reportExceptionsInMessageBox();
    std::vector<GalleryItem> gallery = buildDialogGallery();

    QWidget launcher;
    launcher.setWindowTitle(QStringLiteral("Dialog demo"));
    auto* layout = new QVBoxLayout(&launcher);
    auto* language = new QComboBox(&launcher);
    language->addItems({QStringLiteral("Suomi"), QStringLiteral("English"), QStringLiteral("Svenska")});
    // Selected before the signal is connected, so this does not count as a change of language by
    // the user.
    language->setCurrentIndex(1);
    QObject::connect(language, &QComboBox::currentIndexChanged, [](int index) {
        localizationHandler().setLanguage(TLocalizationHandler::indexToLanguage(index));
        localizationHandler().updateAllCaptions();
    });
    layout->addWidget(language);
    for (GalleryItem& item : gallery) {
        auto* open = new QPushButton(item.name, &launcher);
        QWidget* widget = item.widget.get();
        const bool modal = item.modal;
        QObject::connect(open, &QPushButton::clicked, [widget, modal] {
            // Only a form marked modal runs modally; anything else is toggled, so a second click
            // on the same button hides it.
            auto* form = qobject_cast<vcl::Form*>(widget);
            if (modal && form)
                form->showModal();
            else if (widget->isVisible())
                widget->hide();
            else
                widget->show();
        });
        layout->addWidget(open);
    }
    launcher.show();
    return app.exec();
}
