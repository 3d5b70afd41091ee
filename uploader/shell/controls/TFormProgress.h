#pragma once

#include "platform/vcl/Form.h"

class QProgressBar;
class THVMLabel;

// The shared wait window, shown non-modally while a worker runs: a caption, a short text and a
// progress bar that usually runs as a marquee. It has no close box: only its caller closes it.
class TFormProgress : public vcl::Form {
    Q_OBJECT

public:
    explicit TFormProgress(QWidget* owner = nullptr);

    void setTextId(const QString& identifier);
    void setCaptionId(const QString& identifier);
    void setCaption(const QString& caption);
    void setMarquee(bool marquee);
    // Makes the label tall enough for its whole text; the designed size is the smallest.
    void fitText();

    THVMLabel* LabelText;
    QProgressBar* ProgressBar;

protected:
    void FormShow() override;
};

// The program's one progress window, created at start-up.
extern TFormProgress* FormProgress;

// Closes the progress window if it is open.
void closeFormProgress();
