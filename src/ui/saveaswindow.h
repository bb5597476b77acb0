#pragma once

#include <QtWidgets/QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class TDialogButton;

// TsaveasFrm: the small modal "Save AS" dialog that asks for the name of a new user profile.
class TsaveasFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TsaveasFrm(QWidget *parent = nullptr);

    // Shows the dialog centred over its parent: the typed text on OK, nothing on Cancel or the
    // close box. The text stays for the next showing.
    std::optional<QString> AskName();

    QLabel *Label1;          // "Please name this new profile:"
    QLineEdit *profileEdit1; // the name
    TDialogButton *okBtn, *cancelBtn;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormShow();
};
