// The splash picture's title fits the picture with a margin in whatever sans font this machine has: as
// the font metrics measure it and as it is painted, at the picture's size and scaled down as the splash
// shows it.
#include "tools/SplashTitle.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

using namespace quorin::splash;

// The title alone on a transparent picture, drawn as the image generator draws it.
QImage paintedTitle() {
    QImage picture(pictureSize, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    title().draw(p);
    return picture;
}

// The smallest rectangle holding every pixel the title touches.
QRect ink(const QImage& image) {
    QRect covered;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                covered |= QRect(x, y, 1, 1);
    return covered;
}

QString describe(const QRectF& r) {
    return QStringLiteral("(%1, %2) to (%3, %4)").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom());
}

TEST(SplashTitle, LiesInsideThePictureWithAMarginAsMeasuredAndAsPainted) {
    const Title measured = title();
    const QRectF area = titleArea(pictureSize, titleMargin);
    EXPECT_TRUE(area.contains(measured.bounds()))
        << qPrintable(describe(measured.bounds())) << " at " << measured.font.pixelSize() << " px in "
        << qPrintable(measured.font.family());

    const QRect painted = ink(paintedTitle());
    ASSERT_FALSE(painted.isEmpty());
    EXPECT_TRUE(area.contains(painted)) << qPrintable(describe(painted));
    // The measure covers the paint, give or take an antialiased pixel.
    EXPECT_TRUE(measured.bounds().adjusted(-1, -1, 1, 1).contains(painted))
        << qPrintable(describe(painted)) << " beyond " << qPrintable(describe(measured.bounds()));
}

TEST(SplashTitle, LiesInsideTheSplashWithAMarginWhenScaledDown) {
    // Scaled as the station scales the picture for its splash.
    const QImage shown = paintedTitle().scaled(1228, 664, Qt::KeepAspectRatio, Qt::FastTransformation);
    const qreal scale = qreal(shown.width()) / pictureSize.width();
    ASSERT_LT(scale, 1.0);
    const QRectF area = titleArea(shown.size(), titleMargin * scale);

    const QRectF measured = title().bounds();
    EXPECT_TRUE(area.contains(QRectF(measured.topLeft() * scale, measured.size() * scale)))
        << qPrintable(describe(measured));
    EXPECT_TRUE(area.contains(ink(shown))) << qPrintable(describe(ink(shown)));
}

} // namespace
