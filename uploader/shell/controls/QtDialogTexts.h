#pragma once

#include <QTranslator>

// Shell controls: our own Finnish and Swedish texts for Qt's standard dialogs (the file and folder
// dialogs, their places list and columns, the standard buttons) where Debian's catalogues have
// none (Debian's Qt 6 has no Swedish catalogue for its base dialogs), and for the folder
// chooser's title. Installed after Debian's catalogue, so it is asked first; texts it does not
// hold are left to the catalogue.
class QtDialogTexts : public QTranslator {
public:
    enum class Language { Finnish, Swedish };

    explicit QtDialogTexts(Language language);

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }

private:
    Language language_;
};
