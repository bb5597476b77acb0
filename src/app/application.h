#pragma once

#include <QtWidgets/QApplication>

// The application object; its event delivery is the program's general error handler.
class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    // A conversion error (or any other exception) thrown by a handler ends that handler and
    // is shown in a message box; the program goes on.
    bool notify(QObject *receiver, QEvent *event) override;
};
