#include "shell/controls/TFormProgress.h"

#include "shell/controls/LocalizedControls.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QProgressBar>

TFormProgress* FormProgress = nullptr;

TFormProgress::TFormProgress(QWidget* owner) : vcl::Form(owner) {
    setObjectName(QStringLiteral("FormProgress"));
    setWindowTitle(QStringLiteral("FormProgress"));
    setCloseBox(false);
    setCursor(Qt::WaitCursor);
    useDesignedFont(8);
    setClientSize(268, 91);

    LabelText = new THVMLabel(this);
    LabelText->setGeometry(8, 8, 252, 50);
    LabelText->setWordWrap(true);
    LabelText->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setGeometry(8, 64, 252, 16);
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
}

// The label keeps the identifier, so a language switch relabels it instead of emptying it.
void TFormProgress::setTextId(const QString& identifier) {
    LabelText->TextIdentifier = identifier;
    LabelText->setText(localizedText(identifier));
}

void TFormProgress::setCaptionId(const QString& identifier) {
    setWindowTitle(localizedText(identifier));
}

void TFormProgress::setCaption(const QString& caption) {
    setWindowTitle(caption);
}

void TFormProgress::setMarquee(bool marquee) {
    // A range of 0 to 0 makes the bar run as a marquee.
    ProgressBar->setRange(0, marquee ? 0 : 100);
}

void TFormProgress::FormShow() {
    ProgressBar->setValue(ProgressBar->minimum());
    centerOnScreen();
}
