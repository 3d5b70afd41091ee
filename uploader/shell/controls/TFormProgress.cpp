#include "shell/controls/TFormProgress.h"

#include "shell/controls/LocalizedControls.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QProgressBar>
#include <algorithm>

TFormProgress* FormProgress = nullptr;

namespace {

// The designed places; a longer text makes the label, and the window with it, taller.
constexpr QRect designedText{8, 8, 252, 50};
constexpr int designedBarTop = 64;
constexpr int designedClientHeight = 91;

} // namespace

TFormProgress::TFormProgress(QWidget* owner) : vcl::Form(owner) {
    setObjectName(QStringLiteral("FormProgress"));
    setWindowTitle(QStringLiteral("FormProgress"));
    setCloseBox(false);
    setCursor(Qt::WaitCursor);
    useDesignedFont(8, QStringLiteral("Tahoma"));
    setClientSize(268, designedClientHeight);

    LabelText = new THVMLabel(this);
    LabelText->setGeometry(designedText);
    LabelText->setWordWrap(true);
    LabelText->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setGeometry(8, designedBarTop, 252, 16);
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
}

// The label keeps the identifier, so a language switch relabels it instead of emptying it.
void TFormProgress::setTextId(const QString& identifier) {
    LabelText->TextIdentifier = identifier;
    LabelText->setText(localizedText(identifier));
    fitText();
}

void TFormProgress::fitText() {
    const QRect wrapped = LabelText->fontMetrics().boundingRect(QRect(0, 0, designedText.width(), 100000),
                                                                Qt::TextWordWrap, LabelText->text());
    const int needed = std::max(wrapped.height(), LabelText->heightForWidth(designedText.width()));
    const int extra = std::max(0, needed - designedText.height());
    LabelText->resize(designedText.width(), designedText.height() + extra);
    ProgressBar->move(ProgressBar->x(), designedBarTop + extra);
    setClientHeight(designedClientHeight + extra);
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
    fitText(); // the language may have changed since the text was set
    ProgressBar->setValue(ProgressBar->minimum());
    centerOnScreen();
}

void closeFormProgress() {
    if (FormProgress && FormProgress->isVisible())
        FormProgress->close();
}
