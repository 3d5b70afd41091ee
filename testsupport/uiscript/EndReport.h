#pragma once

#include <QObject>

// Reports which regular files the program still has open when its application object goes,
// after the program's own shutdown: "ui-script: open at the end: <path>;<path>...". A process
// ended by force (std::_Exit) never gets here and writes no such line. The plugin's static
// objects report their destruction, "ui-script: static objects destroyed", which a process that
// ends by std::_Exit never writes either, even after its own shutdown.
class EndReport : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~EndReport() override;
};
