/*
 * Builds a fixed-size contact dialog with three bold captions, each followed by an underlined grey
 * rich-text detail, and an OK button at the bottom right that accepts the dialog. The constructor
 * fills the window with a light palette colour. paintEvent then draws a rounded border over the
 * whole widget, using that same colour as its fill so the inside matches the background.
 */
#include "controls/ConnectDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString contactEmail = QStringLiteral("support@quorin-station.example");
const QString contactPhone = QStringLiteral("+00 000 000 0000");
const QString contactWebsite = QStringLiteral("https://quorin-station.example");

// Bold 11-point label used as the heading above each contact line; the caller's layout takes
// ownership once it is added.
QLabel* caption(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPointSize(11);
    font.setWeight(QFont::Bold);
    label->setFont(font);
    return label;
}

// The text is escaped before it goes into the styled span, so a character such as < or & in a
// detail shows as written instead of being read as markup.
QLabel* detail(const QString& text) {
    auto* label = new QLabel(
        QStringLiteral("<span style=\"color:#444444; text-decoration:underline; font-size:10pt;\">%1</span>")
            .arg(text.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    return label;
}

} // namespace

ConnectDialog::ConnectDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Custom Dialog"));
    setFixedSize(300, 180);
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, QColor(QStringLiteral("#EFDCC8")));
    setPalette(pal);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QDialog { border-radius: 15px; }"));

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setFixedSize(60, 20);
    // The normal colour is an eight-digit hex, which Qt reads as alpha first; pressed and hover
    // switch to the opaque six-digit colour.
    ok->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #CC8C6A26; border-radius: 4px; color: white; font-weight: bold;"
        " font-size: 14px; padding-top: 4px; padding-bottom: 4px; }"
        "QPushButton:pressed, QPushButton:hover { background-color: #8C6A26; border-color: #D3D3D3; }"));
    // OK closes the dialog through accept, so exec returns the accepted result.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Passing this installs the column on the dialog, which then owns every widget and layout
    // added below.
    auto* column = new QVBoxLayout(this);
    column->addWidget(caption(QStringLiteral("Email:")), 0);
    column->addWidget(detail(contactEmail), 0, Qt::AlignLeft);
    column->addWidget(caption(QStringLiteral("Tel:")), 1);
    column->addWidget(detail(contactPhone), 1, Qt::AlignLeft);
    column->addWidget(caption(QStringLiteral("Website:")), 2);
    column->addWidget(detail(contactWebsite), 2, Qt::AlignLeft);
    auto* buttonRow = new QHBoxLayout;
    // The stretch takes the free width on the left, pushing OK to the right edge.
    buttonRow->addStretch();
    buttonRow->addWidget(ok);
    column->addLayout(buttonRow);
}

void ConnectDialog::paintEvent(QPaintEvent*) {
    // Frameless, the dialog draws its own border.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(QStringLiteral("#8C6A26")), 3));
    painter.setBrush(palette().window());
    // The rectangle is inset by one pixel on each side so the 3-pixel antialiased pen stays inside
    // the widget; the corner radii are 5 pixels in absolute size.
    painter.drawRoundedRect(QRect(1, 1, width() - 2, height() - 2), 5, 5, Qt::AbsoluteSize);
}
