// SPDX-License-Identifier: GPL-3.0-or-later
// The advanced profile settings dialog.
#include "ui/settingwindow.h"

#include "jobs/picturebound.h"
#include "profiles/profilestore.h"
#include "profiles/saveuserprofile.h"
#include "ui/saveaswindow.h"
#include "widgets/dialogparts.h"
#include "widgets/messages.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace {

using namespace Qt::Literals::StringLiterals;

// Two messages for a missing library file. ShowJob uses kMissingAtOpen before the dialog opens;
// the profile box and the Default button use kMissingInDialog while it is open.
const QString kMissingAtOpen = u"Can't found  library file for selected profile!"_s;
const QString kMissingInDialog = u"Cannot found  library file for selected profile!"_s;

// Captures one combo box as a ComboState, which Library() collects for each library combo.
// Example: an editable box showing item "320*240" in which "400*300" was typed gives itemIndex −1
// and text "400*300".
ComboState stateOf(const QComboBox *box)
{
    ComboState s;
    for (int i = 0; i < box->count(); ++i)
        s.items << box->itemText(i);
    s.itemIndex = box->currentIndex();
    s.text = box->currentText();
    // A typed size that is not the selected item leaves no item selected.
    if (box->isEditable() && s.itemIndex >= 0 && box->itemText(s.itemIndex) != s.text)
        s.itemIndex = -1;
    s.enabled = box->isEnabled();
    return s;
}

// The box's own signals are blocked, so clearing and reselecting emit nothing from it. An index
// beyond the new item count becomes −1: itemIndex 5 with three items leaves nothing selected. For
// editable boxes the edit text is set after the index, so typed text wins over the selected item's
// text.
void applyState(QComboBox *box, const ComboState &s)
{
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(s.items);
    box->setCurrentIndex(s.itemIndex < box->count() ? s.itemIndex : -1);
    if (box->isEditable())
        box->setEditText(s.text);
    box->setEnabled(s.enabled);
}

// Selects the item that reads like `value`, letter case ignored; none when there is no such item.
void selectText(QComboBox *box, const QString &value)
{
    // findText returns −1 when nothing matches, and setCurrentIndex(−1) clears the selection
    // rather than keeping the previous choice. Example: "64 KBPS" selects "64 kbps".
    box->setCurrentIndex(box->findText(value, Qt::MatchFixedString));
}

} // namespace

// Builds the fixed 504×292 skinned frame and places every control at absolute coordinates on its
// panel. It then sets the tab order and connections, and creates the Save As dialog once as a
// child.
TSettingFrm::TSettingFrm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"SettingFrm"_s);
    QWidget *panel = BuildSkinnedDialogFrame(this, u"Advanced Profile Settings"_s, QSize(504, 292));
    QFont text(u"DejaVu Sans"_s);
    text.setPixelSize(12);
    setFont(text);
    // The rule is appended because BuildSkinnedDialogFrame already set the dialog's background
    // rule; replacing the sheet would drop the teal frame edge.
    setStyleSheet(styleSheet() + uR"(
QGroupBox { border: 1px solid #8fc2bf; border-radius: 4px; margin-top: 8px; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 2px; color: #0b6864; font-weight: bold; }
)"_s);

    // A label right-aligned in front of its field, and the field's accessible name from it.
    auto label = [](QWidget *on, const char *name, const QString &caption, QRect where, QWidget *field,
                    const QString &context) {
        // setBuddy lets the label pass focus to its field. The accessible name is the trimmed
        // caption, so the spaces used for alignment, as in " Encoder: ", are not read out. A
        // non-empty context becomes the field's accessible description.
        auto *l = new QLabel(caption, on);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(where);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setBuddy(field);
        field->setAccessibleName(caption.trimmed());
        if (!context.isEmpty())
            field->setAccessibleDescription(context);
        return l;
    };
    auto combo = [](QWidget *on, const char *name, QRect where, const QStringList &items, int shown,
                    bool editable = false) {
        // Editable boxes get NoInsert, so typed text is never added as a new item and the list
        // stays as the library file gives it. `shown` is the starting index, with −1 meaning none.
        auto *c = new QComboBox(on);
        c->setObjectName(QLatin1String(name));
        c->setGeometry(where);
        c->setEditable(editable);
        if (editable)
            c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(items);
        c->setCurrentIndex(shown);
        return c;
    };

    // The profile box starts empty; SetProfileList fills it before each opening.
    profileComBox = combo(panel, "profileComBox", QRect(100, 12, 392, 22), {}, -1);
    profileComBox->setMaxVisibleItems(20);
    // Each label is created after its field because the lambda needs the field as buddy and for
    // its accessible name.
    Label1 = label(panel, "Label1", u"Profile:"_s, QRect(10, 12, 84, 22), profileComBox, {});

    // Two columns of label and field inside each group.
    const auto cell = [](int column, int row) { return QRect(column ? 332 : 98, 20 + row * 32, 140, 22); };
    // Rows are 32 px apart from y 20, so row 1 sits at y 52 and ends at 74, inside the 88-high
    // group. In column 0 the label spans x 4–92 and the field starts at 98. In column 1 the label
    // spans 246–326 and the field starts at 332.
    const auto labelCell = [](int column, int row) { return QRect(column ? 246 : 4, 20 + row * 32, column ? 80 : 88, 22); };

    videoGroup = new QGroupBox(u" Video "_s, panel);
    videoGroup->setObjectName(u"videoGroup"_s);
    videoGroup->setGeometry(10, 44, 482, 88);
    const QString video = u"Video"_s;
    // The resolution box is editable so a size can be typed, and starts on index 3. The bit-rate
    // boxes start with nothing selected (−1) until a library file or ShowJob picks a value. Sample
    // rate starts on index 4 and channels on index 1.
    VresolutionCombox = combo(videoGroup, "VresolutionCombox", cell(0, 0),
                              {u"Auto"_s, u"128*96"_s, u"176*144"_s, u"320*240"_s, u"352*240"_s, u"352*288"_s,
                               u"480*320"_s, u"640*480"_s, u"704*576"_s, u"720*406"_s},
                              3, true);
    resolutionLabel = label(videoGroup, "resolutionLabel", u" Resolution:"_s, labelCell(0, 0), VresolutionCombox, video);
    VframeRateCombox = combo(videoGroup, "VframeRateCombox", cell(1, 0),
                             {u"Auto"_s, u"8"_s, u"10"_s, u"12"_s, u"15"_s, u"20"_s, u"23.97"_s, u"24"_s, u"25"_s,
                              u"29.97"_s, u"30"_s},
                             0);
    frameRateLabel = label(videoGroup, "frameRateLabel", u"Frame Rate:"_s, labelCell(1, 0), VframeRateCombox, video);
    VencoderCombox = combo(videoGroup, "VencoderCombox", cell(0, 1), {u"mpeg4"_s}, 0);
    vencoderLabel = label(videoGroup, "vencoderLabel", u" Encoder: "_s, labelCell(0, 1), VencoderCombox, video);
    VBitRateCombox = combo(videoGroup, "VBitRateCombox", cell(1, 1),
                           {u"256 kbps"_s, u"512 kbps"_s, u"1000 kbps"_s, u"1200 kbps"_s, u"1500 kbps"_s,
                            u"2500 kbps"_s},
                           -1);
    vbitRateLabel = label(videoGroup, "vbitRateLabel", u"BitRate :"_s, labelCell(1, 1), VBitRateCombox, video);

    audioGroup = new QGroupBox(u" Audio "_s, panel);
    audioGroup->setObjectName(u"audioGroup"_s);
    audioGroup->setGeometry(10, 140, 482, 88);
    const QString audio = u"Audio"_s;
    AsampleRateCombox = combo(audioGroup, "AsampleRateCombox", cell(0, 0),
                              {u"8000 Hz"_s, u"16000 Hz"_s, u"22050 Hz"_s, u"32000 Hz"_s, u"44100 Hz"_s,
                               u"48000 Hz"_s, u"54000 Hz"_s, u"96000 Hz"_s},
                              4);
    sampleRateLabel = label(audioGroup, "sampleRateLabel", u"Sample Rate:"_s, labelCell(0, 0), AsampleRateCombox, audio);
    AencoderCombox = combo(audioGroup, "AencoderCombox", cell(1, 0), {u"libfaac"_s}, 0);
    aencoderLabel = label(audioGroup, "aencoderLabel", u" Encoder: "_s, labelCell(1, 0), AencoderCombox, audio);
    AChannelCombox = combo(audioGroup, "AChannelCombox", cell(0, 1), {u"1 Channel Mono"_s, u"2 Channels Stereo"_s}, 1);
    channelLabel = label(audioGroup, "channelLabel", u"Channel:"_s, labelCell(0, 1), AChannelCombox, audio);
    ABitRateCombox = combo(audioGroup, "ABitRateCombox", cell(1, 1),
                           {u"32 kbps"_s, u"40 kbps"_s, u"48 kbps"_s, u"56 kbps"_s, u"64 kbps"_s, u"80 kbps"_s,
                            u"96 kbps"_s, u"112 kbps"_s, u"128 kbps"_s, u"160 kbps"_s, u"192 kbps"_s, u"224 kbps"_s,
                            u"256 kbps"_s, u"320 kbps"_s},
                           -1);
    abitRateLabel = label(audioGroup, "abitRateLabel", u"BitRate :"_s, labelCell(1, 1), ABitRateCombox, audio);

    // The four buttons share one row at y 238, each 76 wide: Save as and Default at the left, OK
    // and Cancel at x 332 and 416.
    auto button = [&](const char *name, const QString &caption, int x) {
        auto *b = new TDialogButton(caption, panel);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 238, 76, 23);
        return b;
    };
    saveasBtn = button("saveasBtn", u"Save as"_s, 10);
    defaultBtn = button("defaultBtn", u"Default"_s, 94);
    okBtn = button("okBtn", u"OK"_s, 332);
    BitBtn3 = button("BitBtn3", u"Cancel"_s, 416);
    saveasBtn->setToolTip(u"Save these settings as a new profile"_s);
    defaultBtn->setToolTip(u"Back to the profile's own settings"_s);

    // Reading order: the profile, the video group row by row, the audio group, the buttons.
    const QList<QWidget *> order{profileComBox, VresolutionCombox, VframeRateCombox, VencoderCombox,
                                 VBitRateCombox, AsampleRateCombox, AencoderCombox, AChannelCombox,
                                 ABitRateCombox, saveasBtn, defaultBtn, okBtn, BitBtn3};
    // Links each widget to the next in the list, so 13 widgets give 12 links.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // activated is emitted only for a choice made by the user, so the setCurrentIndex in ShowJob
    // does not trigger a second load.
    connect(profileComBox, &QComboBox::activated, this, &TSettingFrm::profileComBoxSelect);
    // lineEdit() exists only because the resolution box was made editable above; this connect must
    // stay after that call.
    connect(VresolutionCombox->lineEdit(), &QLineEdit::editingFinished, this, &TSettingFrm::typedSizeAsBound);
    connect(saveasBtn, &TDialogButton::clicked, this, &TSettingFrm::saveasBtnClick);
    connect(defaultBtn, &TDialogButton::clicked, this, &TSettingFrm::defaultBtnClick);
    // OK goes through accept and therefore done(Accepted), where the typed size is normalised once
    // more.
    connect(okBtn, &TDialogButton::clicked, this, &QDialog::accept);
    connect(BitBtn3, &TDialogButton::clicked, this, &QDialog::reject);

    // Kept for the dialog's lifetime, so the name typed into it stays for the next Save as.
    m_saveas = new TsaveasFrm(this);
}

QComboBox *TSettingFrm::combo(LibraryCombo which) const
{
    switch (which) {
    case LibraryCombo::Vresolution: return VresolutionCombox;
    case LibraryCombo::VframeRate: return VframeRateCombox;
    case LibraryCombo::VBitRate: return VBitRateCombox;
    case LibraryCombo::Vencoder: return VencoderCombox;
    case LibraryCombo::Aencoder: return AencoderCombox;
    case LibraryCombo::AChannel: return AChannelCombox;
    case LibraryCombo::AsampleRate: return AsampleRateCombox;
    case LibraryCombo::ABitRate: return ABitRateCombox;
    }
    // Reached only for a value outside the enum's eight cases.
    return nullptr;
}

ProfileLibrary TSettingFrm::Library() const
{
    ProfileLibrary library;
    // Library and SetLibrary both walk indices 0 to LibraryComboCount−1 as LibraryCombo values;
    // combo() must return a box for each of them.
    for (int i = 0; i < LibraryComboCount; ++i)
        library[LibraryCombo(i)] = stateOf(combo(LibraryCombo(i)));
    return library;
}

void TSettingFrm::SetLibrary(const ProfileLibrary &library)
{
    for (int i = 0; i < LibraryComboCount; ++i)
        applyState(combo(LibraryCombo(i)), library[LibraryCombo(i)]);
    // The new items may or may not be bounds, so the resolution box's tooltip and description are
    // refreshed each time.
    showSizeMeaning();
}

bool TSettingFrm::listsBounds() const
{
    // The first item that ParseBound accepts ends the search; an empty list gives false.
    for (int i = 0; i < VresolutionCombox->count(); ++i)
        if (ParseBound(VresolutionCombox->itemText(i)))
            return true;
    return false;
}

void TSettingFrm::typedSizeAsBound()
{
    const QString text = VresolutionCombox->currentText();
    // The text is rewritten only when the list holds bounds and AsBound actually changes it, so
    // unchanged text is never set again.
    if (listsBounds() && AsBound(text) != text)
        VresolutionCombox->setEditText(AsBound(text));
}

void TSettingFrm::showSizeMeaning()
{
    const QString meaning = listsBounds()
        ? u"Fits within: the picture keeps its shape, either way round, with no bars, and is never made larger"_s
        : QString();
    VresolutionCombox->setToolTip(meaning);
    // An empty meaning falls back to "Video", the same description the label lambda gave this box.
    VresolutionCombox->setAccessibleDescription(meaning.isEmpty() ? u"Video"_s : u"Video. "_s + meaning);
}

void TSettingFrm::done(int result)
{
    // Normalising here means the value read after accept is in bound form whether or not the line
    // edit's editingFinished fired.
    if (result == QDialog::Accepted)
        typedSizeAsBound();
    QDialog::done(result);
}

void TSettingFrm::SetProfileList(const QStringList &profiles)
{
    // Blocked so that refilling the list does not reach the box's signal connections.
    // ProfilesChanged is reset so it reports only saves made during this opening.
    const QSignalBlocker quiet(profileComBox);
    profileComBox->clear();
    profileComBox->addItems(profiles);
    ProfilesChanged = false;
}

QStringList TSettingFrm::ProfileList() const
{
    QStringList profiles;
    for (int i = 0; i < profileComBox->count(); ++i)
        profiles << profileComBox->itemText(i);
    return profiles;
}

bool TSettingFrm::ShowJob(const TStartRecord &model)
{
    // setCurrentIndex does not emit activated, so the library file is loaded explicitly. It is
    // loaded before the selections below because SetLibrary replaces the items; selecting first
    // would be lost.
    const int position = ProfilePosition(ProfileList(), model.ProfileName);
    profileComBox->setCurrentIndex(position);
    if (!loadLibraryOf(model.ProfileName.text().trimmed(), position, ProfileReadLimit, kMissingAtOpen))
        return false;
    selectText(VBitRateCombox, model.VideoBitRate);
    selectText(ABitRateCombox, model.AudioBitRate);
    selectText(VframeRateCombox, model.FrameRate);
    selectText(AsampleRateCombox, model.SampleRate);
    selectText(AChannelCombox, model.Channels);
    return true;
}

bool TSettingFrm::loadLibraryOf(const QString &name, int position, int limit, const QString &missingMessage)
{
    // A missing file shows the given message as a plain message. A read failure shows the loader's
    // own error text as an Error box. Both return false and leave the boxes untouched.
    const QString path = ResolveLibraryPath(name, position, limit);
    if (!QFileInfo(path).isFile()) {
        Messages::ShowMessage(this, missingMessage);
        return false;
    }
    // Read into a copy: a file that fails halfway leaves the boxes as they were.
    ProfileLibrary library = Library();
    QString error;
    if (!LoadProfileLibrary(path, library, &error)) {
        Messages::Show(Messages::Kind::Error, this, error);
        return false;
    }
    // The boxes change only after the whole file was read.
    SetLibrary(library);
    return true;
}

void TSettingFrm::profileComBoxSelect()
{
    const int position = profileComBox->currentIndex();
    const QString name = profileComBox->currentText();
    if (!loadLibraryOf(name, position, LibraryReadLimit, kMissingInDialog))
        return;
    // Only an exact "T" enables the resolution box; a missing value reads as "F". Otherwise the
    // box keeps the enabled state the library file gave it.
    if (ReadProfileValue(ProfileFileFor(position), name, u"ResolutionMuti"_s, u"F"_s, LibraryReadLimit) == "T"_L1)
        VresolutionCombox->setEnabled(true);
}

void TSettingFrm::defaultBtnClick()
{
    // Reloads the current profile's library file and discards any edits. The result is not needed
    // because loadLibraryOf has already told the user about a failure.
    loadLibraryOf(profileComBox->currentText(), profileComBox->currentIndex(), LibraryReadLimit, kMissingInDialog);
}

void TSettingFrm::saveasBtnClick()
{
    // SaveUserProfile runs the whole save and asks its questions through these callbacks. It may
    // change `profiles`, which is passed as a modifiable local copy.
    SaveAsPrompts prompts;
    prompts.askName = [this] { return m_saveas->AskName(); };
    prompts.showMessage = [this](const QString &message) { Messages::ShowMessage(this, message); };
    // The question stands where the main window's confirmations do.
    prompts.askReplace = [this](const QString &question) {
        return Messages::Confirm(parentWidget() ? parentWidget() : this, question);
    };
    QStringList profiles = ProfileList();
    const SaveAsResult saved =
        SaveUserProfile(profileComBox->currentText(), profileComBox->currentIndex(), Library(), profiles, prompts);
    if (saved.outcome == SaveAsOutcome::NothingSaved)
        return;
    // Any outcome other than NothingSaved marks the profiles as changed. The list is rebuilt only
    // when SaveUserProfile changed it, with the box's signals blocked, and the saved profile is
    // selected when it has a position.
    ProfilesChanged = true;
    const QSignalBlocker quiet(profileComBox);
    if (profiles != ProfileList()) {
        profileComBox->clear();
        profileComBox->addItems(profiles);
    }
    if (saved.position >= 0)
        profileComBox->setCurrentIndex(saved.position);
}

void TSettingFrm::keyPressEvent(QKeyEvent *event)
{
    // Return or Enter presses the focused button or OK. Other keys get QDialog's handling, which
    // lets Escape reject the dialog.
    if (!PressDefaultButton(this, event, okBtn))
        QDialog::keyPressEvent(event);
}
