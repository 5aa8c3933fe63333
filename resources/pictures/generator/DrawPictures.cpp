// Draws the trainer's pictures (banner, header clock, page illustrations, button icons) into
// PNG files. Run: draw_pictures <output folder>  (QT_QPA_PLATFORM=offscreen works).
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <functional>

namespace {

// The palette shared by the pictures. Shades are derived from it with lighter() and darker(), so
// changing one colour here also moves the outlines and gradients built on it.
const QColor kNavy(0x1f, 0x4e, 0x8c);
const QColor kBlue(0x3a, 0x7b, 0xd5);
const QColor kSky(0xc9, 0xdd, 0xf6);
const QColor kPale(0xee, 0xf4, 0xfb);
const QColor kTeal(0x2a, 0x9d, 0x8f);
const QColor kOrange(0xf4, 0xa2, 0x61);
const QColor kRed(0xe0, 0x5a, 0x47);
const QColor kGreen(0x2e, 0x8b, 0x3a);
const QColor kInk(0x26, 0x32, 0x45);
const QColor kPaper(0xff, 0xfd, 0xf7);

// Set in main before the first picture is drawn. Save resolves its file names against it, and
// DrawAppIcons makes the icon subfolder in it.
QString g_out;

// Gives each picture a fresh canvas and painter, so pens, brushes and transforms left behind by
// one drawing can't reach the next. `draw` runs before Save returns, so a lambda may capture the
// caller's locals by reference.
void Save(const QString &name, int w, int h, const std::function<void(QPainter &)> &draw)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels. Clearing it gives the see-through background that most of
    // the drawings leave around their shapes.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    draw(p);
    // The painter has to finish with the image before the image is written out.
    p.end();
    // The suffix of `name` selects the file format. A name may hold a subfolder, but save doesn't
    // create folders, so that one must exist already.
    image.save(QDir(g_out).filePath(name));
}

QFont Font(int pixelSize, bool bold = true)
{
    // Sizes are set in pixels, not points, so that text keeps its proportion to the shapes
    // whatever resolution the platform reports. On a machine without this family Qt substitutes
    // another, and the text widths change.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// Soft round backdrop behind an illustration.
void Backdrop(QPainter &p, QRectF r, const QColor &inner, const QColor &outer)
{
    // The gradient is a circle with half the width as radius, even if the ellipse isn't round. For
    // a 300 by 280 rectangle it reaches `outer` at 150, so the top and bottom edges, 140 from the
    // centre, stop just short of that colour.
    QRadialGradient g(r.center(), r.width() / 2);
    g.setColorAt(0, inner);
    g.setColorAt(1, outer);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(r);
}

// A studio microphone: capsule with grille lines, holder and stand.
void Microphone(QPainter &p, QPointF top, double s, const QColor &body)
{
    // `top` is the middle of the capsule's upper edge, and every measure is multiplied by `s`. The
    // whole figure is 72 units high, capsule to foot: at 0.38 that is about 27 pixels, which fits
    // the banner's 36-pixel logo.
    QRectF capsule(top.x() - 14 * s, top.y(), 28 * s, 44 * s);
    QLinearGradient g(capsule.topLeft(), capsule.topRight());
    g.setColorAt(0, body.lighter(150));
    g.setColorAt(0.5, body);
    g.setColorAt(1, body.darker(140));
    p.setPen(QPen(body.darker(160), 1.5 * s));
    p.setBrush(g);
    p.drawRoundedRect(capsule, 14 * s, 14 * s);
    p.setPen(QPen(QColor(255, 255, 255, 120), 1.2 * s));
    // Four grille lines, at 8, 16, 24 and 32 units down the 44-unit capsule, each kept 5 units off
    // its sides.
    for (int i = 1; i < 5; ++i)
        p.drawLine(QPointF(capsule.left() + 5 * s, capsule.top() + i * 8 * s),
                   QPointF(capsule.right() - 5 * s, capsule.top() + i * 8 * s));
    p.setPen(QPen(kInk, 3 * s, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QRectF holder(top.x() - 20 * s, top.y() + 18 * s, 40 * s, 40 * s);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. From
    // 200 over 140 degrees is the lower part of the circle, a cradle under the capsule. Its lowest
    // point is at 18 + 40 = 58 units, where the stem begins.
    p.drawArc(holder, 200 * 16, 140 * 16);
    p.drawLine(QPointF(top.x(), top.y() + 58 * s), QPointF(top.x(), top.y() + 72 * s));
    p.drawLine(QPointF(top.x() - 12 * s, top.y() + 72 * s), QPointF(top.x() + 12 * s, top.y() + 72 * s));
}

// Concentric arcs that stand for sound.
void Waves(QPainter &p, QPointF c, double r0, double step, int count, double fromDeg, double spanDeg,
           const QColor &color, double width)
{
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < count; ++i) {
        QColor c2 = color;
        // Each arc further out is fainter: 1.0, 0.78, 0.56. The alpha must stay within 0 to 1,
        // which holds for up to five arcs; a sixth would come to -0.1. The callers here ask for
        // two or three.
        c2.setAlphaF(1.0 - i * 0.22);
        p.setPen(QPen(c2, width, Qt::SolidLine, Qt::RoundCap));
        const double r = r0 + i * step;
        // `c` is the common centre, and the angles are in whole degrees, turned into Qt's
        // sixteenths here. From -40 over 80 opens to the right, 140 over 80 to the left, and 50
        // over 80 upwards.
        p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), int(fromDeg * 16), int(spanDeg * 16));
    }
}

void Headset(QPainter &p, QPointF c, double s)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kInk, 9 * s, Qt::SolidLine, Qt::RoundCap));
    // The headband runs from 10 to 170 degrees, over the top. It is drawn before the cups so that
    // they cover its round ends.
    p.drawArc(QRectF(c.x() - 60 * s, c.y() - 70 * s, 120 * s, 130 * s), 10 * 16, 160 * 16);
    for (int side : {-1, 1}) {
        // `side` mirrors the cup about c.x: its centre lies 58 units to the left or right, so the
        // cups span 42 to 74 units on either side.
        QRectF cup(c.x() + side * 58 * s - 16 * s, c.y() - 10 * s, 32 * s, 50 * s);
        QLinearGradient g(cup.topLeft(), cup.bottomRight());
        g.setColorAt(0, kBlue.lighter(130));
        g.setColorAt(1, kNavy);
        p.setPen(QPen(kNavy.darker(130), 2 * s));
        p.setBrush(g);
        p.drawRoundedRect(cup, 12 * s, 12 * s);
    }
    // Boom microphone from the left cup.
    p.setPen(QPen(kInk, 5 * s, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath boom;
    // The boom starts inside the left cup, which reaches from -10 to 40 units in height, and ends
    // 4 units short of the centre of the orange tip. The tip is painted last and hides the line's
    // end.
    boom.moveTo(c.x() - 58 * s, c.y() + 36 * s);
    boom.quadTo(c.x() - 50 * s, c.y() + 78 * s, c.x() - 8 * s, c.y() + 74 * s);
    p.drawPath(boom);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    p.drawEllipse(QPointF(c.x() - 4 * s, c.y() + 74 * s), 9 * s, 9 * s);
}

void Card(QPainter &p, QRectF r, const QColor &fill, double radius)
{
    p.setPen(Qt::NoPen);
    // The shadow comes first, black at 35 of 255 and shifted by 3 and 4, so that the card leaves
    // only its right and lower edge visible. These offsets aren't part of `r`, so a caller has to
    // leave room for them.
    p.setBrush(QColor(0, 0, 0, 35));
    p.drawRoundedRect(r.translated(3, 4), radius, radius);
    p.setBrush(fill);
    p.setPen(QPen(fill.darker(115), 1.2));
    p.drawRoundedRect(r, radius, radius);
}

void TextLines(QPainter &p, QRectF r, int lines, const QColor &color, double width = 5)
{
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    // The height is split into equal bands with a line in the middle of each. For 28 pixels and 2
    // lines the step is 14, and the lines lie 7 and 21 below the top.
    const double step = r.height() / lines;
    for (int i = 0; i < lines; ++i) {
        const double y = r.top() + step * (i + 0.5);
        // Uneven lengths make the strokes look like written text. The factors run 0.97, 0.86,
        // 0.62, 0.86, 0.97, 0.62 and then repeat, so every third line looks like the end of a
        // paragraph. The round caps add half of `width` at both ends.
        const double len = r.width() * ((i % 3 == 2) ? 0.62 : (i % 2 ? 0.86 : 0.97));
        p.drawLine(QPointF(r.left(), y), QPointF(r.left() + len, y));
    }
}

void NumberBadge(QPainter &p, QPointF c, double r, const QString &text, const QColor &fill)
{
    p.setPen(QPen(fill.darker(130), 1.2));
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
    p.setPen(Qt::white);
    // The digit grows with the badge: radius 14 gives 16 pixels and radius 10.5 gives 12. Qt needs
    // a pixel size above zero, so the radius can't be much below 1.
    p.setFont(Font(int(r * 1.15)));
    p.drawText(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), Qt::AlignCenter, text);
}

// `minutesHand` is a fraction of a full turn, clockwise from twelve: 0.25 points to three. The
// other hand stays at twelve. Line widths are shares of `r`, and half of the rim's width lies
// outside it, so the clock reaches 1.06 times `r` from its centre.
void Clock(QPainter &p, QPointF c, double r, const QColor &rim, double minutesHand)
{
    p.setPen(QPen(rim.darker(120), r * 0.12));
    p.setBrush(Qt::white);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(kInk, r * 0.06));
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6;
        // Sine for x and minus cosine for y measure the angle clockwise from twelve, because y
        // grows downwards. For i = 3 the angle is 90 degrees, and the mark lies to the right of
        // the centre.
        p.drawLine(QPointF(c.x() + std::sin(a) * r * 0.78, c.y() - std::cos(a) * r * 0.78),
                   QPointF(c.x() + std::sin(a) * r * 0.9, c.y() - std::cos(a) * r * 0.9));
    }
    p.setPen(QPen(kInk, r * 0.1, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, QPointF(c.x(), c.y() - r * 0.55));
    const double a = minutesHand * 2 * M_PI;
    p.setPen(QPen(kRed, r * 0.08, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, QPointF(c.x() + std::sin(a) * r * 0.72, c.y() - std::cos(a) * r * 0.72));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    // The hub goes last, to cover the point where both hands start.
    p.drawEllipse(c, r * 0.09, r * 0.09);
}

void DrawBanner()
{
    Save(QStringLiteral("banner.png"), 820, 46, [](QPainter &p) {
        QLinearGradient g(0, 0, 820, 0);
        g.setColorAt(0, Qt::white);
        g.setColorAt(0.55, QColor(0xf3, 0xf8, 0xfe));
        g.setColorAt(1, QColor(0xdc, 0xe9, 0xf8));
        p.fillRect(QRect(0, 0, 820, 46), g);
        // Sound bars fading in on the right.
        p.setPen(Qt::NoPen);
        // 46 bars at a pitch of 5.6: the last starts at 560 + 45 * 5.6 = 812 and is 3 wide, so it
        // ends 5 pixels before the edge. Changing the count or the pitch has to respect the
        // 820-pixel canvas.
        for (int i = 0; i < 46; ++i) {
            const double x = 560 + i * 5.6;
            // The quick sine shapes neighbouring bars and the slow one, moved into 0 to 1, swells
            // and shrinks whole groups. Heights therefore stay between 6 and 20, centred on the
            // banner's middle line at 23.
            const double h = 6 + 14 * std::fabs(std::sin(i * 0.55)) * (0.5 + 0.5 * std::sin(i * 0.17));
            QColor c = kBlue;
            // Alpha climbs from 18 to 63 of 255, so that the bars stay a faint background.
            c.setAlpha(18 + i);
            p.setBrush(c);
            p.drawRoundedRect(QRectF(x, 23 - h / 2, 3, h), 1.5, 1.5);
        }
        p.setPen(QPen(kBlue, 2));
        // A 2-pixel pen centred on y = 45 covers 44 to 46, exactly the last two rows of the
        // canvas.
        p.drawLine(0, 45, 820, 45);
        // Logo: a microphone on a rounded blue square.
        QRectF logo(10, 5, 36, 36);
        QLinearGradient lg(logo.topLeft(), logo.bottomRight());
        lg.setColorAt(0, kBlue);
        lg.setColorAt(1, kNavy);
        p.setPen(Qt::NoPen);
        p.setBrush(lg);
        p.drawRoundedRect(logo, 8, 8);
        Microphone(p, QPointF(28, 9), 0.38, QColor(0xf0, 0xf4, 0xfa));
        // The outer arcs have radius 14 around x = 28, so they reach from 14 to 42 and stay inside
        // the logo, which spans 10 to 46.
        Waves(p, QPointF(28, 18), 10, 4, 2, -40, 80, QColor(255, 255, 255), 1.6);
        Waves(p, QPointF(28, 18), 10, 4, 2, 140, 80, QColor(255, 255, 255), 1.6);
    });
}

// The program's icon: the banner's logo, drawn on a 64-pixel grid scaled to `size`. The desktop's
// icon theme takes it at 48, 64, 128 and 256 pixels (icon/<size>.png; icon/scalable.svg is the
// same drawing as SVG).
void DrawAppIcon(const QString &name, int size)
{
    Save(name, size, size, [size](QPainter &p) {
        // Coordinates below are on the 64-unit grid, and pen widths scale with them. Size 48 gives
        // a factor of 0.75 and 256 gives 4. The shapes are drawn anew at each size instead of
        // resampling a finished image.
        p.scale(size / 64.0, size / 64.0);
        QRectF logo(2, 2, 60, 60);
        QLinearGradient lg(logo.topLeft(), logo.bottomRight());
        lg.setColorAt(0, kBlue);
        lg.setColorAt(1, kNavy);
        p.setPen(Qt::NoPen);
        p.setBrush(lg);
        p.drawRoundedRect(logo, 13, 13);
        Microphone(p, QPointF(32, 8), 0.66, QColor(0xf0, 0xf4, 0xfa));
        Waves(p, QPointF(32, 23), 17, 7, 2, -40, 80, QColor(255, 255, 255), 2.6);
        Waves(p, QPointF(32, 23), 17, 7, 2, 140, 80, QColor(255, 255, 255), 2.6);
    });
}

void DrawAppIcons()
{
    DrawAppIcon(QStringLiteral("appicon.png"), 64);
    // This must come before the loop, because Save writes into the icon folder but doesn't make
    // it.
    QDir(g_out).mkpath(QStringLiteral("icon"));
    for (int size : {48, 64, 128, 256})
        DrawAppIcon(QStringLiteral("icon/%1.png").arg(size), size);
}

void DrawHeaderClock()
{
    Save(QStringLiteral("clock.png"), 36, 36, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kNavy);
        // The button on top is drawn before the clock, whose rim begins near y = 5 and so overlaps
        // the button's lower edge at 6.
        p.drawRoundedRect(QRectF(15, 1, 6, 5), 1.5, 1.5);
        Clock(p, QPointF(18, 20), 14, kBlue, 0.3);
    });
}

void DrawWelcome()
{
    Save(QStringLiteral("welcome.png"), 356, 288, [](QPainter &p) {
        // The outer colour has alpha 0, so the disc fades into the transparent canvas without a
        // visible edge.
        Backdrop(p, QRectF(28, 4, 300, 280), kSky, QColor(0xee, 0xf4, 0xfb, 0));
        // A worksheet behind the headset.
        p.save();
        // Moving first and turning second makes the sheet rotate about its own upper left corner,
        // placed at 206, 60. Inside this save/restore pair the coordinates are the sheet's own;
        // the restore puts the headset back on canvas coordinates.
        p.translate(206, 60);
        p.rotate(8);
        Card(p, QRectF(0, 0, 110, 146), kPaper, 8);
        p.setPen(kNavy);
        p.setFont(Font(16));
        p.drawText(QRectF(0, 8, 110, 24), Qt::AlignCenter, QStringLiteral("ОГЭ"));
        p.setFont(Font(12, false));
        p.drawText(QRectF(0, 30, 110, 18), Qt::AlignCenter, QStringLiteral("English"));
        TextLines(p, QRectF(14, 56, 82, 74), 6, QColor(0xb8, 0xc8, 0xdc), 4);
        p.restore();
        Headset(p, QPointF(132, 118), 1.15);
        // The centre lies slightly left of the headset's microphone tip, which comes out near 127,
        // 203, so the arcs appear to leave it towards the right.
        Waves(p, QPointF(118, 204), 26, 12, 3, -60, 120, kTeal, 4);
        // Speech bubble.
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(22, 18, 96, 50), 14, 14);
        bubble.moveTo(60, 66);
        bubble.lineTo(74, 84);
        bubble.lineTo(78, 66);
        p.setPen(QPen(kOrange.darker(130), 1.5));
        p.setBrush(kOrange);
        // The tail starts at y = 66, two pixels inside the body that ends at 68. simplified()
        // merges the two intersecting outlines before they are filled and stroked.
        p.drawPath(bubble.simplified());
        p.setPen(Qt::white);
        p.setFont(Font(20));
        p.drawText(QRectF(22, 18, 96, 50), Qt::AlignCenter, QStringLiteral("Hello!"));
    });
}

void DrawInstr()
{
    Save(QStringLiteral("instr.png"), 300, 360, [](QPainter &p) {
        Backdrop(p, QRectF(0, 30, 300, 300), kSky, QColor(0xee, 0xf4, 0xfb, 0));
        // Clipboard with the three tasks.
        Card(p, QRectF(58, 44, 170, 230), kPaper, 10);
        p.setPen(Qt::NoPen);
        p.setBrush(kNavy);
        // The clip spans 34 to 56 and is painted after the card, so that it grips the card's upper
        // edge at 44.
        p.drawRoundedRect(QRectF(108, 34, 70, 22), 6, 6);
        const QColor colors[3] = {kBlue, kTeal, kOrange};
        for (int i = 0; i < 3; ++i) {
            // Rows lie at 90, 150 and 210. The badge and the middle of its two text lines share
            // this y, so one value moves the whole row.
            const double y = 90 + i * 60;
            NumberBadge(p, QPointF(86, y), 14, QString::number(i + 1), colors[i]);
            TextLines(p, QRectF(110, y - 14, 100, 28), 2, QColor(0xb0, 0xc2, 0xd8), 5);
        }
        // Clock with the total time.
        Clock(p, QPointF(222, 268), 42, kOrange, 0.25);
        Card(p, QRectF(168, 318, 110, 32), kNavy, 8);
        p.setPen(Qt::white);
        p.setFont(Font(17));
        p.drawText(QRectF(168, 318, 110, 32), Qt::AlignCenter, QStringLiteral("15 мин"));
        // A recording dot.
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(40, 292), 12, 12);
        p.setPen(kRed.darker(120));
        p.setFont(Font(14));
        p.drawText(QRectF(58, 280, 60, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("REC"));
    });
}

void DrawSteps()
{
    const QColor colors[4] = {kBlue, kTeal, kRed, kOrange};
    for (int i = 0; i < 4; ++i) {
        // Capturing by reference works because Save calls the lambda before the loop goes on. The
        // files are step1.png to step4.png; with half the outline the badge reaches 11.1 from the
        // centre and fits the 24-pixel canvas.
        Save(QStringLiteral("step%1.png").arg(i + 1), 24, 24, [&](QPainter &p) {
            NumberBadge(p, QPointF(12, 12), 10.5, QString::number(i + 1), colors[i]);
        });
    }
}

void DrawTask1()
{
    Save(QStringLiteral("task1.png"), 360, 360, [](QPainter &p) {
        Backdrop(p, QRectF(10, 10, 340, 340), kSky, QColor(0xee, 0xf4, 0xfb, 0));
        // Open book.
        for (int side : {-1, 1}) {
            QPainterPath page;
            // `side` mirrors the page about the spine at x = 180, so the outer edges fall at 60
            // and 300.
            const double x0 = 180, x1 = 180 + side * 120;
            page.moveTo(x0, 150);
            page.cubicTo(x0 + side * 40, 128, x1 - side * 30, 128, x1, 138);
            page.lineTo(x1, 268);
            page.cubicTo(x1 - side * 30, 258, x0 + side * 40, 258, x0, 280);
            page.closeSubpath();
            p.setPen(QPen(kNavy, 2));
            p.setBrush(kPaper);
            p.drawPath(page);
            // The text isn't mirrored, since its lines must start at the left on both pages. That
            // is why the two left edges are given separately.
            TextLines(p, QRectF(side < 0 ? 78 : 198, 160, 86, 90), 7, QColor(0xa9, 0xbd, 0xd6), 4);
        }
        p.setPen(QPen(kNavy, 3));
        // The spine is drawn after both pages, to cover the seam where their outlines meet.
        p.drawLine(QPointF(180, 150), QPointF(180, 280));
        // Sound rising from the book.
        Waves(p, QPointF(180, 150), 30, 18, 3, 50, 80, kTeal, 6);
        // Science touch: a small atom.
        p.save();
        p.translate(300, 70);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kOrange, 3));
        // An ellipse looks the same after half a turn, so orbits at 0, 60 and 120 degrees are
        // evenly spread. The nucleus is drawn after the restore, hence the canvas coordinates 300,
        // 70 for the same centre.
        for (int k = 0; k < 3; ++k) {
            p.drawEllipse(QRectF(-30, -11, 60, 22));
            p.rotate(60);
        }
        p.restore();
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(300, 70), 6, 6);
    });
}

void DrawTask2()
{
    Save(QStringLiteral("task2.png"), 360, 360, [](QPainter &p) {
        Backdrop(p, QRectF(10, 10, 340, 340), kSky, QColor(0xee, 0xf4, 0xfb, 0));
        // Telephone handset.
        p.save();
        p.translate(130, 200);
        // The handset's rectangle is centred on the origin, so it tilts about its own middle. A
        // negative angle turns it counterclockwise.
        p.rotate(-35);
        QPainterPath handset;
        handset.addRoundedRect(QRectF(-26, -90, 52, 180), 24, 24);
        QLinearGradient g(-26, 0, 26, 0);
        g.setColorAt(0, kBlue.lighter(125));
        g.setColorAt(1, kNavy);
        p.setPen(QPen(kNavy.darker(140), 2));
        p.setBrush(g);
        p.drawPath(handset);
        p.setBrush(QColor(255, 255, 255, 70));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(-16, -78, 32, 30), 10, 10);
        p.drawRoundedRect(QRectF(-16, 48, 32, 30), 10, 10);
        p.restore();
        // The assistant's question and the student's answer.
        auto bubble = [&](QRectF r, const QColor &fill, bool tailLeft, const QString &text) {
            QPainterPath b;
            b.addRoundedRect(r, 16, 16);
            QPainterPath tail;
            const double tx = tailLeft ? r.left() + 22 : r.right() - 22;
            tail.moveTo(tx - 10, r.bottom() - 4);
            tail.lineTo(tx + (tailLeft ? -14 : 14), r.bottom() + 18);
            tail.lineTo(tx + 10, r.bottom() - 4);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawPath(b.united(tail));
            p.setPen(Qt::white);
            p.setFont(Font(int(r.height() * 0.5)));
            p.drawText(r, Qt::AlignCenter, text);
        };
        bubble(QRectF(170, 56, 150, 66), kTeal, true, QStringLiteral("?"));
        bubble(QRectF(190, 168, 120, 54), kOrange, false, QStringLiteral("…"));
        // Six questions as dots.
        for (int i = 0; i < 6; ++i) {
            p.setPen(Qt::NoPen);
            // The first three dots are dark and the others lighter, as if half of the questions
            // were done. They run from x = 196 to 296.
            p.setBrush(i < 3 ? kNavy : kSky.darker(130));
            p.drawEllipse(QPointF(196 + i * 20, 258), 6, 6);
        }
    });
}

void DrawTask3()
{
    Save(QStringLiteral("task3.png"), 360, 360, [](QPainter &p) {
        Backdrop(p, QRectF(10, 10, 340, 340), kSky, QColor(0xee, 0xf4, 0xfb, 0));
        // The plan.
        Card(p, QRectF(52, 70, 170, 220), kPaper, 10);
        p.setPen(kNavy);
        p.setFont(Font(18));
        p.drawText(QRectF(52, 80, 170, 28), Qt::AlignCenter, QStringLiteral("Plan"));
        const QColor colors[3] = {kBlue, kTeal, kOrange};
        for (int i = 0; i < 3; ++i) {
            // Rows at 136, 184 and 232 leave room for the heading above and stay within the card,
            // which ends at 290.
            const double y = 136 + i * 48;
            p.setPen(Qt::NoPen);
            p.setBrush(colors[i]);
            p.drawEllipse(QPointF(78, y), 8, 8);
            TextLines(p, QRectF(96, y - 12, 108, 24), 2, QColor(0xa9, 0xbd, 0xd6), 5);
        }
        // Speech bubble with sound.
        QPainterPath b;
        b.addEllipse(QRectF(196, 40, 130, 100));
        QPainterPath tail;
        tail.moveTo(220, 118);
        tail.lineTo(202, 160);
        tail.lineTo(248, 130);
        p.setPen(Qt::NoPen);
        p.setBrush(kNavy);
        // Both ends of the tail's base lie inside the ellipse, so the union joins them smoothly
        // and only the tip at 202, 160 stands out.
        p.drawPath(b.united(tail));
        Waves(p, QPointF(236, 90), 16, 14, 3, -55, 110, Qt::white, 5);
        Microphone(p, QPointF(282, 196), 1.3, kRed);
    });
}

void DrawPreStart()
{
    Save(QStringLiteral("prestart.png"), 200, 200, [](QPainter &p) {
        Backdrop(p, QRectF(0, 0, 200, 200), kSky, QColor(0xee, 0xf4, 0xfb, 0));
        // At 0.0 both hands point to twelve. The red one is drawn later and is longer, so it
        // covers most of the dark one.
        Clock(p, QPointF(100, 104), 66, kBlue, 0.0);
        p.setPen(Qt::NoPen);
        p.setBrush(kNavy);
        p.drawRoundedRect(QRectF(88, 22, 24, 14), 4, 4);
        QPainterPath play;
        play.moveTo(134, 140);
        play.lineTo(134, 188);
        play.lineTo(176, 164);
        play.closeSubpath();
        p.setBrush(kGreen);
        // The white outline sets the triangle off from the clock face and rim that it overlaps.
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(play);
    });
}

void DrawFinish()
{
    Save(QStringLiteral("finish.png"), 180, 200, [](QPainter &p) {
        Backdrop(p, QRectF(0, 10, 180, 180), QColor(0xdc, 0xf1, 0xdf), QColor(0xee, 0xf4, 0xfb, 0));
        // Ribbons.
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        // The right ribbon mirrors the left about x = 90, the medal's centre: 64 becomes 116 and
        // 44 becomes 136. A change to one needs the same change to the other. Their upper ends
        // vanish under the medal, which is drawn later.
        QPolygonF left({QPointF(64, 110), QPointF(44, 182), QPointF(64, 170), QPointF(78, 186), QPointF(92, 118)});
        QPolygonF right({QPointF(116, 110), QPointF(136, 182), QPointF(116, 170), QPointF(102, 186), QPointF(88, 118)});
        p.drawPolygon(left);
        p.setBrush(kNavy);
        p.drawPolygon(right);
        // Medal with a tick.
        QRadialGradient g(QPointF(80, 62), 60);
        g.setColorAt(0, QColor(0xff, 0xe0, 0x8a));
        g.setColorAt(1, QColor(0xe8, 0xa3, 0x1c));
        p.setPen(QPen(QColor(0xc0, 0x80, 0x10), 3));
        p.setBrush(g);
        p.drawEllipse(QPointF(90, 78), 52, 52);
        p.setPen(QPen(Qt::white, 11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(66, 80), QPointF(84, 98), QPointF(116, 60)}));
    });
}

void DrawIcons()
{
    Save(QStringLiteral("network.png"), 32, 32, [](QPainter &p) {
        p.setPen(QPen(kNavy, 2));
        p.setBrush(QColor(0xe3, 0xef, 0xfc));
        p.drawEllipse(QPointF(14, 14), 12, 12);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(8, 2, 12, 24));
        p.drawLine(QPointF(2, 14), QPointF(26, 14));
        p.drawLine(QPointF(14, 2), QPointF(14, 26));
        // Gear for the settings.
        p.save();
        p.translate(24, 24);
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange.darker(115));
        // Eight teeth, 45 degrees apart, complete the turn. They reach from 4 to 8 units off the
        // centre, so the disc of 5.5 covers their inner ends. With the centre at 24 the outermost
        // tooth touches the canvas edge at 32.
        for (int i = 0; i < 8; ++i) {
            p.drawRect(QRectF(-1.8, -8, 3.6, 4));
            p.rotate(45);
        }
        p.drawEllipse(QPointF(0, 0), 5.5, 5.5);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(0, 0), 2.2, 2.2);
        p.restore();
    });
    Save(QStringLiteral("help.png"), 32, 32, [](QPainter &p) {
        QLinearGradient g(0, 0, 0, 32);
        g.setColorAt(0, kBlue);
        g.setColorAt(1, kNavy);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QPointF(16, 16), 14, 14);
        p.setPen(Qt::white);
        p.setFont(Font(20));
        p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("?"));
    });
    Save(QStringLiteral("update.png"), 32, 32, [](QPainter &p) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kGreen, 3.2, Qt::SolidLine, Qt::FlatCap));
        // Two arcs of 150 degrees leave 30-degree gaps for the arrowheads. The second triangle is
        // the first turned by half a circle about 16, 16, so each pair of matching points adds up
        // to 32. Flat caps keep the ends from growing into the gaps.
        p.drawArc(QRectF(5, 5, 22, 22), 30 * 16, 150 * 16);
        p.drawArc(QRectF(5, 5, 22, 22), 210 * 16, 150 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF({QPointF(27.5, 4), QPointF(28.5, 14), QPointF(19, 11)}));
        p.drawPolygon(QPolygonF({QPointF(4.5, 28), QPointF(3.5, 18), QPointF(13, 21)}));
    });
    Save(QStringLiteral("folder.png"), 20, 20, [](QPainter &p) {
        p.setPen(QPen(QColor(0xb7, 0x7a, 0x12), 1));
        p.setBrush(QColor(0xf2, 0xc1, 0x4e));
        QPainterPath back;
        back.moveTo(1.5, 4);
        back.lineTo(7, 4);
        back.lineTo(9, 6);
        back.lineTo(18.5, 6);
        back.lineTo(18.5, 16.5);
        back.lineTo(1.5, 16.5);
        back.closeSubpath();
        p.drawPath(back);
        p.setBrush(QColor(0xfb, 0xd8, 0x7a));
        // The front is painted over the lower part of the back, so only the back's tab and upper
        // strip stay visible.
        p.drawRect(QRectF(1.5, 8, 17, 8.5));
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(14.5, 12.5), 2.6, 2.6);
    });
    Save(QStringLiteral("cart.png"), 20, 20, [](QPainter &p) {
        p.setPen(QPen(kNavy, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(0xd6, 0xe6, 0xfa));
        // A polyline is only stroked, so the brush set above fills the basket polygon but not this
        // handle and frame.
        p.drawPolyline(QPolygonF({QPointF(1.5, 3), QPointF(4.5, 3), QPointF(7, 13), QPointF(16, 13)}));
        p.drawPolygon(QPolygonF({QPointF(5.2, 5.5), QPointF(18, 5.5), QPointF(16.3, 11), QPointF(6.5, 11)}));
        p.setBrush(kNavy);
        p.drawEllipse(QPointF(8, 16.5), 1.6, 1.6);
        p.drawEllipse(QPointF(15, 16.5), 1.6, 1.6);
    });
    Save(QStringLiteral("view.png"), 20, 20, [](QPainter &p) {
        QPainterPath eye;
        eye.moveTo(1, 10);
        // A quadratic curve passes halfway towards its control point: with ends at y = 10 and
        // controls at 1 and 19, the lids reach 5.5 and 14.5. The iris of radius 4 spans 6 to 14
        // and just fits between them.
        eye.quadTo(10, 1, 19, 10);
        eye.quadTo(10, 19, 1, 10);
        p.setPen(QPen(kNavy, 1.6));
        p.setBrush(Qt::white);
        p.drawPath(eye);
        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        p.drawEllipse(QPointF(10, 10), 4, 4);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(10, 10), 1.8, 1.8);
    });
    Save(QStringLiteral("play.png"), 32, 32, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        QLinearGradient g(0, 0, 0, 32);
        g.setColorAt(0, QColor(0x4c, 0xb8, 0x5a));
        g.setColorAt(1, kGreen);
        p.setBrush(g);
        p.drawEllipse(QPointF(16, 16), 15, 15);
        p.setBrush(Qt::white);
        // The corners' average x is about 16.3, close to the circle's centre at 16, so the
        // triangle looks centred although its box is shifted to the right.
        p.drawPolygon(QPolygonF({QPointF(12.5, 9), QPointF(12.5, 23), QPointF(24, 16)}));
    });
    Save(QStringLiteral("stop.png"), 32, 32, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        QLinearGradient g(0, 0, 0, 32);
        g.setColorAt(0, QColor(0xee, 0x7a, 0x66));
        g.setColorAt(1, kRed.darker(115));
        p.setBrush(g);
        p.drawEllipse(QPointF(16, 16), 15, 15);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(10.5, 10.5, 11, 11), 1.5, 1.5);
    });
}

// The about box: the headset over a card with the program's name, an update arrow and books.
void DrawAbout()
{
    Save(QStringLiteral("about.png"), 327, 310, [](QPainter &p) {
        QLinearGradient sky(0, 0, 0, 310);
        sky.setColorAt(0, kPale);
        sky.setColorAt(1, kSky);
        // Unlike the other illustrations this one fills its whole canvas, so the white glow is
        // blended over the sky instead of fading to transparency.
        p.fillRect(QRectF(0, 0, 327, 310), sky);
        Backdrop(p, QRectF(20, 20, 290, 270), QColor(0xff, 0xff, 0xff, 200), QColor(0xff, 0xff, 0xff, 0));
        // Books at the bottom.
        const QColor books[] = {kTeal, kOrange, kBlue, kRed};
        // The books are stacked from the bottom up, so each one's shadow falls on the book below.
        // Every step moves the left edge 8 to the right and takes 12 off the width: the lowest
        // spans 44 to 214, the topmost 68 to 202.
        for (int k = 0; k < 4; ++k) {
            Card(p, QRectF(44 + k * 8, 236 - k * 16, 170 - k * 12, 16), books[k], 3);
            p.setPen(QPen(QColor(255, 255, 255, 160), 2));
            p.drawLine(QPointF(56 + k * 8, 244 - k * 16), QPointF(200 - k * 4, 244 - k * 16));
        }
        // The card with the program's name.
        p.save();
        p.translate(178, 50);
        p.rotate(6);
        Card(p, QRectF(0, 0, 118, 150), kPaper, 10);
        p.setPen(kNavy);
        p.setFont(Font(22));
        p.drawText(QRectF(0, 10, 118, 30), Qt::AlignCenter, QStringLiteral("ОГЭ"));
        p.setFont(Font(14, false));
        p.drawText(QRectF(0, 40, 118, 20), Qt::AlignCenter, QStringLiteral("English"));
        TextLines(p, QRectF(16, 70, 86, 62), 5, QColor(0xb8, 0xc8, 0xdc), 4);
        p.restore();
        Headset(p, QPointF(112, 112), 1.0);
        Waves(p, QPointF(102, 188), 22, 11, 3, -60, 120, kTeal, 4);
        // A round arrow: the program keeps itself up to date.
        const QPointF c(262, 250);
        p.setBrush(kGreen);
        p.setPen(Qt::NoPen);
        p.drawEllipse(c, 30, 30);
        p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // The arc runs from 60 to 340 degrees and leaves an 80-degree gap on the right. The
        // triangle below covers its start, near 8 right of and 15 above the centre, and points
        // into the gap.
        p.drawArc(QRectF(c.x() - 17, c.y() - 17, 34, 34), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(c.x() + 4, c.y() - 24);
        head.lineTo(c.x() + 16, c.y() - 15);
        head.lineTo(c.x() + 3, c.y() - 8);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(head);
    });
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's fonts need a running QGuiApplication, so it is created before any text is drawn.
    QGuiApplication app(argc, argv);
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Creates missing parent folders too, and has to precede the first Save. The pictures
    // themselves don't depend on each other, so their order is free.
    QDir().mkpath(g_out);
    DrawBanner();
    DrawAppIcons();
    DrawHeaderClock();
    DrawWelcome();
    DrawInstr();
    DrawSteps();
    DrawTask1();
    DrawTask2();
    DrawTask3();
    DrawPreStart();
    DrawFinish();
    DrawIcons();
    DrawAbout();
    return 0;
}
