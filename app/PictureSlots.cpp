// "Picture" in the "Setting" menu: the panel choosing grey levels or currents with their colour map,
// contrast, averaging and dark subtraction; and the colour bar beside a currents picture.
#include "app/Quorin_Interface.h"

#include "acquisition/Quorin_VideoThread.h"
#include "app/ColourBar.h"
#include "app/Styles.h"
#include "dialogs/OperatorDialogs.h"
#include "measure/PixelHealth.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The index of comboAveraging picks an element here. applyPictureSettings clamps that index to
// 0–4, which matches these five entries.
constexpr int averagingChoices[] = {1, 2, 4, 8, 16}; // the items of comboAveraging

// Creates a W as a child of parent and gives it an object name and geometry. The requires check is
// decided at compile time, so types without setText, such as QWidget or QComboBox, never get text.
// Types that have it get text only when the text is non-empty.
template <typename W>
W* placed(QWidget* parent, const char* name, const QRect& geometry, const QString& text = {}) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    if constexpr (requires { w->setText(text); })
        if (!text.isEmpty())
            w->setText(text);
    return w;
}

// Numbers typed in nA, read in the C locale as every operator text is.
QString nanoAmperesText(double value) {
    // Six significant digits in 'g' form: 0.1234567 becomes "0.123457" and 1234567 becomes
    // "1.23457e+06".
    return QString::number(value, 'g', 6);
}

} // namespace

// Builds the hidden Picture panel and the colour bar, fills both from the stored picture view, and
// only then connects the controls. The colour bar has to exist before placeColourBar runs, because
// that call also moves the panel. Each control's change leads to applyPictureSettings.
void Quorin_Interface::setupPicturePanel() {
    picturePanel = placed<QWidget>(this, "picturePanel", {430, 150, 380, 270});
    // A plain QWidget paints a style sheet background only with this attribute set.
    picturePanel->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the panel style off the panel's child widgets.
    picturePanel->setStyleSheet(QStringLiteral("#picturePanel { %1 }").arg(quorin::styles::floatingPanel));
    auto* title =
        placed<QLabel>(picturePanel, "label_picture", {130, 15, 120, 20}, QStringLiteral("Picture"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("QLabel { color: #8c6927; font-weight: bold; font-size: 18px; }"));
    pushButton_pictureClose = placed<QPushButton>(picturePanel, "pushButton_pictureClose", {340, 15, 16, 16});
    pushButton_pictureClose->setStyleSheet(quorin::styles::imageButton(QStringLiteral("close.png")));

    radioGreyLevels = placed<QRadioButton>(picturePanel, "radioGreyLevels", {40, 50, 140, 22},
                                           QStringLiteral("Grey levels"));
    radioCurrents =
        placed<QRadioButton>(picturePanel, "radioCurrents", {190, 50, 140, 22}, QStringLiteral("Currents"));
    // All four radio buttons share one parent. Without the two groups, auto-exclusivity would make
    // them a single choice, and picking Auto would untick Currents.
    auto* mode = new QButtonGroup(picturePanel);
    mode->addButton(radioGreyLevels);
    mode->addButton(radioCurrents);
    radioGreyLevels->setChecked(true);

    placed<QLabel>(picturePanel, "label_colourMap", {40, 87, 120, 20}, QStringLiteral("Colour map"));
    comboColourMap = placed<QComboBox>(picturePanel, "comboColourMap", {170, 85, 150, 24});
    comboColourMap->addItems({QStringLiteral("Viridis"), QStringLiteral("Grey")});
    comboColourMap->setStyleSheet(quorin::styles::comboBox);

    placed<QLabel>(picturePanel, "label_contrast", {40, 122, 120, 20}, QStringLiteral("Contrast"));
    radioContrastAuto =
        placed<QRadioButton>(picturePanel, "radioContrastAuto", {170, 122, 70, 20}, QStringLiteral("Auto"));
    radioContrastFixed =
        placed<QRadioButton>(picturePanel, "radioContrastFixed", {250, 122, 80, 20}, QStringLiteral("Fixed"));
    auto* contrast = new QButtonGroup(picturePanel);
    contrast->addButton(radioContrastAuto);
    contrast->addButton(radioContrastFixed);
    radioContrastAuto->setChecked(true);
    auto* numbers = new QDoubleValidator(picturePanel);
    numbers->setLocale(QLocale::c());
    numbers->setNotation(QDoubleValidator::StandardNotation);
    lineEdit_contrastLow = placed<QLineEdit>(picturePanel, "lineEdit_contrastLow", {40, 152, 80, 24});
    placed<QLabel>(picturePanel, "label_contrastTo", {124, 152, 20, 24}, QStringLiteral("to"));
    lineEdit_contrastHigh = placed<QLineEdit>(picturePanel, "lineEdit_contrastHigh", {146, 152, 80, 24});
    placed<QLabel>(picturePanel, "label_contrastUnit", {230, 152, 24, 24}, QStringLiteral("nA"));
    for (QLineEdit* edge : {lineEdit_contrastLow, lineEdit_contrastHigh})
        edge->setValidator(numbers);
    pushButton_fromFrame = placed<QPushButton>(picturePanel, "pushButton_fromFrame", {258, 152, 100, 24},
                                               QStringLiteral("From frame"));
    pushButton_fromFrame->setStyleSheet(
        quorin::styles::settingButton +
        QStringLiteral("QPushButton:disabled { background-color: #66896827; }"));
    pushButton_fromFrame->setToolTip(QStringLiteral("The 0.5 and 99.5 percentiles of the picture now shown"));

    placed<QLabel>(picturePanel, "label_averaging", {40, 192, 120, 20}, QStringLiteral("Averaging"));
    comboAveraging = placed<QComboBox>(picturePanel, "comboAveraging", {170, 190, 150, 24});
    // Item i shows averagingChoices[i]: "1 frame" for 1, "8 frames" for 8.
    for (const int frames : averagingChoices)
        comboAveraging->addItem(frames == 1 ? QStringLiteral("1 frame")
                                            : QStringLiteral("%1 frames").arg(frames));
    comboAveraging->setStyleSheet(quorin::styles::comboBox);
    checkBox_subtractDark = placed<QCheckBox>(picturePanel, "checkBox_subtractDark", {40, 228, 200, 22},
                                              QStringLiteral("Subtract dark"));
    checkBox_subtractDark->setStyleSheet(quorin::styles::checkBox);
    checkBox_subtractDark->setToolTip(
        QStringLiteral("Each pixel's current less its current in the Full-OFF reference"));
    picturePanel->hide();

    colourBar = new ColourBar(this);
    colourBar->hide();
    // stackUnder orders the bar among its siblings, which is why savelayout must already exist.
    colourBar->stackUnder(savelayout); // above the settings panel's margin, below the floating panels
    // The normal layout places the bar at start. applyLayout places it again whenever the layout
    // changes.
    placeColourBar(normalLayout());

    showPictureView(settings.pictureView());
    connect(pushButton_pictureClose, &QPushButton::clicked, picturePanel, &QWidget::hide);
    // toggled fires both for the radio turning off and for the one turning on. Acting only on true
    // applies the settings once per switch.
    for (QRadioButton* choice : {radioGreyLevels, radioCurrents, radioContrastAuto, radioContrastFixed})
        connect(choice, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                applyPictureSettings();
        });
    for (QComboBox* choice : {comboColourMap, comboAveraging})
        connect(choice, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &Quorin_Interface::applyPictureSettings);
    for (QLineEdit* edge : {lineEdit_contrastLow, lineEdit_contrastHigh})
        connect(edge, &QLineEdit::editingFinished, this, &Quorin_Interface::applyPictureSettings);
    connect(checkBox_subtractDark, &QCheckBox::toggled, this, &Quorin_Interface::applyPictureSettings);
    connect(pushButton_fromFrame, &QPushButton::clicked, this, &Quorin_Interface::on_FromFrame_click);
}

void Quorin_Interface::showPictureView(const quorin::SettingsModel::PictureView& view) {
    // The blockers keep each change below from re-entering applyPictureSettings, which itself ends
    // by calling this method. All of them are released when the array leaves scope at the return.
    const QSignalBlocker blockers[] = {
        QSignalBlocker(radioGreyLevels),       QSignalBlocker(radioCurrents),
        QSignalBlocker(comboColourMap),        QSignalBlocker(radioContrastAuto),
        QSignalBlocker(radioContrastFixed),    QSignalBlocker(lineEdit_contrastLow),
        QSignalBlocker(lineEdit_contrastHigh), QSignalBlocker(comboAveraging),
        QSignalBlocker(checkBox_subtractDark)};
    (view.currents ? radioCurrents : radioGreyLevels)->setChecked(true);
    comboColourMap->setCurrentIndex(view.greyMap ? 1 : 0);
    (view.fixedContrast ? radioContrastFixed : radioContrastAuto)->setChecked(true);
    lineEdit_contrastLow->setText(nanoAmperesText(view.low));
    lineEdit_contrastHigh->setText(nanoAmperesText(view.high));
    // A stored averaging of 8 selects index 3. A value not in the list, such as 3, falls back to
    // index 0, one frame.
    const auto* choice = std::find(std::begin(averagingChoices), std::end(averagingChoices), view.averaging);
    comboAveraging->setCurrentIndex(
        choice == std::end(averagingChoices) ? 0 : static_cast<int>(choice - std::begin(averagingChoices)));
    checkBox_subtractDark->setChecked(view.subtractDark);
    // In grey-levels mode every control except the two mode radios is disabled, but each keeps its
    // value for a return to currents.
    for (QWidget* currentsOnly : std::initializer_list<QWidget*>{
             comboColourMap, radioContrastAuto, radioContrastFixed, lineEdit_contrastLow,
             lineEdit_contrastHigh, pushButton_fromFrame, comboAveraging, checkBox_subtractDark})
        currentsOnly->setEnabled(view.currents);
}

void Quorin_Interface::on_Picture_click() {
    settingMenu->close();
    // Each click flips the panel's visibility, and raise puts it above sibling widgets such as the
    // colour bar.
    picturePanel->setVisible(!picturePanel->isVisible());
    picturePanel->raise();
}

// The panel as the thread's picture settings, and into the settings file at close. A fixed scale
// that is not a range keeps the one before; "Subtract dark" needs a Full-OFF reference of this run.
void Quorin_Interface::applyPictureSettings() {
    // Starting from the stored view keeps any field this panel does not show.
    quorin::SettingsModel::PictureView view = settings.pictureView();
    view.currents = radioCurrents->isChecked();
    view.greyMap = comboColourMap->currentIndex() == 1;
    view.fixedContrast = radioContrastFixed->isChecked();
    // Both edges must parse and low must be below high. With low 5 and high 2 the previous range
    // stays. The message appears only when an edge was the sender, and showPictureView then writes
    // the kept range back into both edits.
    bool lowOk = false, highOk = false;
    const double low = QLocale::c().toDouble(lineEdit_contrastLow->text(), &lowOk);
    const double high = QLocale::c().toDouble(lineEdit_contrastHigh->text(), &highOk);
    if (lowOk && highOk && low < high) {
        view.low = low;
        view.high = high;
    } else if (sender() == lineEdit_contrastLow || sender() == lineEdit_contrastHigh) {
        quorin::dialogs::message(QStringLiteral("The low end must be below the high end"));
    }
    // The clamp turns an index of −1, an empty selection, into 1 frame.
    view.averaging = averagingChoices[std::clamp(comboAveraging->currentIndex(), 0, 4)];
    // An empty offMean means no Full-OFF reference. The box is then stored unticked, and
    // showPictureView unticks it on screen. The message appears only when the box itself was
    // clicked.
    std::vector<std::uint32_t> dark = videoThread->offMean();
    view.subtractDark = checkBox_subtractDark->isChecked() && !dark.empty();
    if (checkBox_subtractDark->isChecked() && dark.empty() && sender() == checkBox_subtractDark)
        quorin::dialogs::message(QStringLiteral("Take a Full-OFF reference first"));
    settings.setPictureView(view);
    showPictureView(view);

    quorin::PictureSettings picture;
    picture.currents = view.currents;
    picture.map = view.greyMap ? quorin::ColourMap::Grey : quorin::ColourMap::Viridis;
    picture.autoContrast = !view.fixedContrast;
    picture.low = view.low;
    picture.high = view.high;
    picture.averaging = view.averaging;
    // The dark frame goes to the thread only when subtraction is on; otherwise picture.dark stays
    // empty.
    if (view.subtractDark)
        picture.dark = std::make_shared<const std::vector<std::uint32_t>>(std::move(dark));
    // The defect mask is copied whenever pixelHealth exists, in either mode.
    if (pixelHealth)
        picture.defects = std::make_shared<const std::vector<std::uint8_t>>(pixelHealth->defectMask());
    videoThread->setPictureSettings(std::move(picture));
}

// The percentiles of the picture shown now become the fixed scale.
void Quorin_Interface::on_FromFrame_click() {
    // Gives nothing until a currents picture has been made.
    const std::optional<quorin::ColourScale> percentiles = videoThread->lastPercentiles();
    if (!percentiles) {
        quorin::dialogs::message(QStringLiteral("No currents picture yet"));
        return;
    }
    lineEdit_contrastLow->setText(nanoAmperesText(percentiles->low));
    lineEdit_contrastHigh->setText(nanoAmperesText(percentiles->high));
    {
        // The blocker stops toggled from running applyPictureSettings here. The explicit call
        // below then applies the new edges and the fixed mode together, once.
        const QSignalBlocker blocker(radioContrastFixed);
        radioContrastFixed->setChecked(true);
    }
    applyPictureSettings();
}

// Beside a currents picture, the scale that picture was made with; nothing beside a grey one.
void Quorin_Interface::showColourBar(const QImage& picture) {
    const std::optional<quorin::ShownScale> shown = quorin::shownScaleOf(picture);
    if (!shown) {
        colourBar->hide();
        return;
    }
    colourBar->setScale(*shown);
    colourBar->show();
}

// In the room between the picture and the settings panel, whose frames begin a little inside it.
void Quorin_Interface::placeColourBar(const PanelLayout& layout) {
    // The bar starts 3 px right of the picture and spans its height. With the picture's right edge
    // at 700 and widget_func1 starting at 760, left is 703 and width is min(760 + 18 − 703, 90) =
    // 75. The picture panel sits 30 px above savelayout's top-left corner.
    const int left = layout.label.right() + 3;
    const int width = std::min(layout.widget_func1.left() + 18 - left, 90);
    colourBar->setGeometry(left, layout.label.top(), width, layout.label.height());
    picturePanel->move(layout.savelayout.left(), layout.savelayout.top() - 30);
}
