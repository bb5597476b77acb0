#pragma once

#include <QUrl>
#include <QtWidgets/QDialog>
#include <functional>

class QLabel;
class TImagePanel;
class TSkinTitleBar;

// The web addresses the about box offers: settings of [About] in Config/clipwright.ini.
struct AboutLinks
{
    QString SupportUrl;  // shown and opened by the support link
    QString HomepageUrl; // shown by the home-page link
    QString ProductUrl;  // opened by the home-page link
};
AboutLinks ReadAboutLinks();

// TaboutFrm: the modal about box with the product's name, version, two web links and licence.
class TaboutFrm : public QDialog
{
    Q_OBJECT
public:
    using UrlOpener = std::function<bool(const QUrl &)>;
    // Links open through `openUrl`.
    TaboutFrm(UrlOpener openUrl, QWidget *parent = nullptr);

    void supportLabelMouseEnter();
    void supportLabelMouseLeave();
    void HomepageLabelMouseEnter();
    void HomepageLabelMouseLeave();
    void supportLabelClick();
    void HomepageLabelClick();
    // Opens the help file (the first "*.html" in the program's folder) through `openUrl`, or
    // says over `owner` that there is none or that it could not be opened.
    static bool OpenHelp(QWidget *owner, const UrlOpener &openUrl);

    TSkinTitleBar *titleBar() const { return m_title; }
    TImagePanel *Image1;
    QLabel *Label1, *Label2, *Label3;
    QLabel *supportLabel, *HomepageLabel;
    QLabel *licenseLabel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TSkinTitleBar *m_title;
    UrlOpener m_openUrl;
    AboutLinks m_links;
};
