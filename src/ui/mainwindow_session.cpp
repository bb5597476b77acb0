// TForm1 beyond one session: the choices kept for the next start, and a session whose preview
// cannot show inside the window.
#include "ui/mainwindow.h"

#include "base/paths.h"
#include "ui/logwindow.h"
#include "ui/rememberedchoices.h"
#include "widgets/picturebutton.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>

namespace {

QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

void TForm1::applyRememberedChoices()
{
    const RememberedChoices kept = RememberedChoices::load(RememberedChoices::fileIn(Paths().UserDataDir))
                                       .standing(itemsOf(profileBox), itemsOf(VQualityBtn));
    if (!kept.profile.isEmpty())
        profileBox->setCurrentIndex(profileBox->findText(kept.profile, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    if (!kept.videoQuality.isEmpty())
        VQualityBtn->setCurrentIndex(VQualityBtn->findText(kept.videoQuality));
    if (!kept.audioQuality.isEmpty())
        AQualityBtn->setCurrentIndex(AQualityBtn->findText(kept.audioQuality));
    if (!kept.destination.isEmpty()) {
        pathdir->setText(kept.destination);
        destinationHistory().add(kept.destination);
    }
    if (!kept.addFolder.isEmpty())
        AddDialogFolder = kept.addFolder;
}

void TForm1::saveRememberedChoices()
{
    RememberedChoices choices;
    choices.profile = profileBox->currentText();
    choices.videoQuality = VQualityBtn->currentText();
    choices.audioQuality = AQualityBtn->currentText();
    choices.destination = pathdir->text();
    choices.addFolder = AddDialogFolder;
    const QString file = RememberedChoices::fileIn(Paths().UserDataDir);
    if (!choices.save(file))
        qWarning("Clipwright could not keep its choices in %s", qPrintable(file));
}

void TForm1::setPreviewUnavailable(const QString &why)
{
    m_previewUnavailable = why;
    // The trim dialog plays in a panel of its own the same way: without a player it has no Play.
    trimPlayerFactory = nullptr;
    previewBtn->setHint(QStringLiteral("Play is off: ") + why);
    previewBtn->setAccessibleDescription(why);
    if (m_log)
        m_log->append(why + QStringLiteral("\r\n"), false);
    UpdateControlStates();
}
