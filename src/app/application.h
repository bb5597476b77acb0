#pragma once

#include <QtWidgets/QApplication>

// The application object; its event delivery is the program's general error handler.
class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    // The last resort for an exception no handler caught: it is shown in a message box and the
    // program goes on.
    bool notify(QObject *receiver, QEvent *event) override;
};
