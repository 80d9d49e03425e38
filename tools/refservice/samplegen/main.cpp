// Draws the reference service's sample images. Stills are written directly (PNG,
// JPEG, WebP); GIFs and animated pictures are written as PNG frames that
// make-samples assembles with ImageMagick, because Qt cannot write GIF or
// animated WebP. Everything is deterministic so a re-run gives the same set.
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>
#include <cmath>

namespace {

// The word is drawn in `ink`; `accent` serves the background pattern, the check mark and the
// word's shadow.
struct Palette {
    QColor background;
    QColor ink;
    QColor accent;
};

const Palette palettes[] = {
    {QColor("#0a0a0a"), QColor("#ffffff"), QColor("#c6ff00")},
    {QColor("#c6ff00"), QColor("#0a0a0a"), QColor("#ffffff")},
    {QColor("#ff3b30"), QColor("#ffffff"), QColor("#0a0a0a")},
    {QColor("#1e40ff"), QColor("#ffffff"), QColor("#ffd400")},
    {QColor("#ffd400"), QColor("#0a0a0a"), QColor("#ff3b30")},
    {QColor("#00c853"), QColor("#ffffff"), QColor("#0a0a0a")},
    {QColor("#ff6ec7"), QColor("#0a0a0a"), QColor("#ffffff")},
    {QColor("#f5f5f0"), QColor("#0a0a0a"), QColor("#00a86b")},
};

// Read as UTF-8, since the last entry holds a character outside ASCII. samples() also builds the
// file names from these words, so editing one renames files.
const char* const words[] = {"LGTM",     "SHIP IT", "APPROVED", "+1",         "YES",
                             "MERGE IT", "NICE",    "GO",       "LOOKS GOOD", "✔ OK"};

enum class Style { Check, Stripes, Circles, Frame, Burst, Noise };

struct Sample {
    QString name;   // file name without extension
    QString format; // png, jpg, webp, gif
    int width;
    int height;
    int word;
    int palette;
    Style style;
    int frames; // 1 = still
    int quality = 90;
};

// Set by main() before the first drawFrame(), which builds its font from it.
QString fontFamily;

// Draws a check mark from three points given as fractions of `box`, so it scales with the box. A
// `progress` below 1 draws only that share of the stroke, measured along its length from the short
// arm's tip.
void drawCheck(QPainter& p, QRectF box, QColor color, double progress = 1.0)
{
    QPainterPath path;
    path.moveTo(box.left() + box.width() * 0.12, box.top() + box.height() * 0.55);
    path.lineTo(box.left() + box.width() * 0.40, box.top() + box.height() * 0.82);
    path.lineTo(box.left() + box.width() * 0.90, box.top() + box.height() * 0.18);
    QPen pen(color, std::max(4.0, box.width() * 0.12), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (progress >= 1.0) {
        p.drawPath(path);
        return;
    }
    const double length = path.length() * progress;
    QPainterPath partial;
    partial.moveTo(path.pointAtPercent(0));
    // Walks the finished part in 40 equal lengths and joins the points with straight lines. At
    // progress 0.5 the last point, i = 40, lies at half the full length.
    for (int i = 1; i <= 40; ++i) {
        const double t = path.percentAtLength(length * i / 40.0);
        partial.lineTo(path.pointAtPercent(t));
    }
    p.drawPath(partial);
}

// Paints the whole canvas, then the pattern of the sample's style. `phase` runs from 0 up to but
// not including 1 over an animation and is 0 for a still; the moving styles turn it into a shift,
// a growth or a rotation.
void drawBackground(QPainter& p, const Sample& s, const Palette& pal, double phase)
{
    const QRectF all(0, 0, s.width, s.height);
    p.fillRect(all, pal.background);
    const double unit = std::min(s.width, s.height);
    switch (s.style) {
    case Style::Stripes: {
        p.setPen(Qt::NoPen);
        p.setBrush(pal.accent);
        const double step = unit / 5;
        // One loop moves the stripes by one full period, a band plus a gap of the same width, so
        // the last frame leads smoothly into the first. At phase 0.5 they have moved by one band.
        const double shift = std::fmod(phase * step * 2, step * 2);
        // The bands lean right by the full height on their way down, so the first one starts that
        // far left of the canvas; starting at 0 would leave the lower left corner bare.
        for (double x = -s.height - step * 2 + shift; x < s.width + s.height; x += step * 2) {
            QPolygonF band;
            band << QPointF(x, 0) << QPointF(x + step, 0) << QPointF(x + step + s.height, s.height)
                 << QPointF(x + s.height, s.height);
            p.drawPolygon(band);
        }
        // Covers the middle again, leaving stripes only in a border of 8% of the shorter side, so
        // the word stands on a plain ground.
        p.fillRect(all.adjusted(unit * 0.08, unit * 0.08, -unit * 0.08, -unit * 0.08),
                   pal.background);
        break;
    }
    case Style::Circles: {
        p.setPen(QPen(pal.accent, unit * 0.04));
        p.setBrush(Qt::NoBrush);
        for (int i = 1; i <= 6; ++i) {
            // Over a loop each ring grows by one ring spacing, towards the place where the next
            // one began. With a shorter side of 120 the first radius goes from 14.4 towards 28.8.
            const double r = unit * 0.12 * i + phase * unit * 0.12;
            p.drawEllipse(all.center(), r, r);
        }
        break;
    }
    case Style::Frame: {
        const double w = unit * 0.05;
        p.setPen(QPen(pal.accent, w));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(all.adjusted(w * 1.5, w * 1.5, -w * 1.5, -w * 1.5), w, w);
        break;
    }
    case Style::Burst: {
        p.save();
        p.translate(all.center());
        // The 12 rays are 30 degrees apart, so turning by 30 degrees over a loop brings the
        // pattern back onto itself.
        p.rotate(phase * 360.0 / 12);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.accent);
        // The full diagonal is twice the distance from the centre to a corner, so the rays reach
        // past the edges at any angle.
        const double r = std::hypot(s.width, s.height);
        for (int i = 0; i < 12; ++i) {
            QPolygonF ray;
            ray << QPointF(0, 0) << QPointF(r, -r * 0.12) << QPointF(r, r * 0.12);
            p.drawPolygon(ray);
            p.rotate(30);
        }
        // Undoes the translation and rotation. The disc below is placed in canvas coordinates, and
        // its brush has to be set after this because restore() also brings back the old brush.
        p.restore();
        p.setBrush(pal.background);
        p.drawEllipse(all.center(), unit * 0.36, unit * 0.36);
        break;
    }
    case Style::Noise: {
        // Speckle and soft gradients: a picture that does not compress well, for
        // the large end of the size range.
        QRandomGenerator rng(uint(s.width * 31 + s.height));
        QLinearGradient g(all.topLeft(), all.bottomRight());
        g.setColorAt(0, pal.background);
        g.setColorAt(1, pal.accent);
        p.fillRect(all, g);
        QImage grain(s.width, s.height, QImage::Format_ARGB32);
        for (int y = 0; y < s.height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(grain.scanLine(y));
            for (int x = 0; x < s.width; ++x) {
                const int v = int(rng.bounded(256));
                // An alpha of 70 out of 255 lets the grain cover about 27%, so the gradient still
                // shows through.
                line[x] = qRgba(v, v, v, 70);
            }
        }
        p.drawImage(0, 0, grain);
        break;
    }
    // Nothing but the plain ground here; drawFrame() adds the check mark, because its place
    // depends on the text layout.
    case Style::Check:
        break;
    }
}

// Builds one picture in layers: background, check mark where the layout has one, then the word
// with its shadow. The result depends only on the sample, the frame number and the loaded font.
QImage drawFrame(const Sample& s, int frame)
{
    const Palette& pal = palettes[s.palette % std::size(palettes)];
    // Divides by the frame count and not by the count minus one, so the last of 12 frames has
    // phase 11/12 and does not repeat the first.
    const double phase = s.frames > 1 ? double(frame) / s.frames : 0.0;
    // The new image's pixels are uninitialised; drawBackground() has to fill the whole canvas
    // before anything else is drawn.
    QImage image(s.width, s.height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawBackground(p, s, pal, phase);

    const double unit = std::min(s.width, s.height);
    // The factor 1.4 leaves mild shapes in neither group: 300x600 is tall and 600x400 is wide, but
    // 360x480 and 480x360 are neither.
    const bool tall = s.height > s.width * 1.4;
    const bool wide = s.width > s.height * 1.4;
    QRectF textBox(0, 0, s.width, s.height);
    if (s.style == Style::Check || tall) {
        // A check mark above (tall) or beside (square) the word.
        const double size = unit * (tall ? 0.8 : 0.5);
        QRectF box(0, 0, size, size);
        if (tall) {
            box.moveCenter(QPointF(s.width / 2.0, s.height * 0.28));
            textBox = QRectF(0, s.height * 0.45, s.width, s.height * 0.5);
        } else {
            box.moveCenter(QPointF(s.width / 2.0, s.height * 0.34));
            textBox = QRectF(0, s.height * 0.58, s.width, s.height * 0.36);
        }
        // The first frame shows 15% of the mark. With 12 frames, frame 6 (phase 0.5) reaches 95%
        // and frame 7 the whole, so the finished mark stays for the last five frames.
        const double progress = s.frames > 1 ? std::min(1.0, 0.15 + phase * 1.6) : 1.0;
        drawCheck(p, box, pal.accent == pal.ink ? pal.ink : pal.accent, progress);
    }

    const QString text = QString::fromUtf8(words[s.word % std::size(words)]);
    QFont font(fontFamily);
    // Measures the word at 100 pixels and scales from there. A word 600 wide in a box 400 wide
    // gives 400 * 0.84 / 600 = 0.56, so 56 pixels, unless the height limit is tighter.
    font.setPixelSize(100);
    const QFontMetricsF metrics(font);
    const double fit = std::min(textBox.width() * 0.84 / metrics.horizontalAdvance(text),
                                textBox.height() * 0.8 / metrics.capHeight());
    font.setPixelSize(std::max(8, int(100 * fit * (wide ? 0.9 : 1.0))));
    p.setFont(font);
    // A hard drop shadow in the accent, then the word in the ink colour.
    const double offset = std::max(2.0, font.pixelSize() * 0.06);
    double bounce = 0;
    // One full sine wave per loop, so the word ends where it began. Check samples are left out
    // since their motion is the growing mark. The shadow gets the same bounce and stays with the
    // word.
    if (s.frames > 1 && s.style != Style::Check) bounce = std::sin(phase * 2 * M_PI) * unit * 0.04;
    p.setPen(pal.accent);
    p.drawText(textBox.translated(offset, offset + bounce), Qt::AlignCenter, text);
    p.setPen(pal.ink);
    p.drawText(textBox.translated(0, bounce), Qt::AlignCenter, text);
    return image;
}

// Builds the fixed list of 40 samples. One counter, `n`, runs on through all the add() calls and
// picks shape, word, palette and style, so changing an early count alters the later samples and
// their names.
QList<Sample> samples()
{
    // (aspect, base size) pairs from tall 1:3 to wide 3:1.
    struct Shape {
        int w, h;
    };
    const Shape shapes[] = {{200, 600}, {300, 600}, {360, 480}, {400, 400}, {480, 360},
                            {600, 400}, {640, 320}, {720, 240}, {480, 480}, {320, 400}};
    const Style styles[] = {Style::Check, Style::Stripes, Style::Circles, Style::Frame,
                            Style::Burst};
    QList<Sample> list;
    int n = 0;
    auto add = [&](const QString& format, int count, int frames, double scale) {
        for (int i = 0; i < count; ++i, ++n) {
            const Shape shape = shapes[n % std::size(shapes)];
            Sample s;
            s.format = format;
            s.width = int(shape.w * scale);
            s.height = int(shape.h * scale);
            // Steps of 3 through ten words reach each word once before any repeats. For n = 7 this
            // gives 21 % 10 = 1, "SHIP IT", and the name "08-shipit".
            s.word = n * 3 % int(std::size(words));
            s.palette = n % int(std::size(palettes));
            s.style = styles[n % std::size(styles)];
            s.frames = frames;
            // The running number keeps names unique when a word comes round again. The plus sign
            // is spelled out before the other characters are removed, so "+1" becomes "plus1" and
            // not just "1".
            s.name = QStringLiteral("%1-%2")
                         .arg(n + 1, 2, 10, QLatin1Char('0'))
                         .arg(QString::fromUtf8(words[s.word])
                                  .toLower()
                                  .replace('+', "plus")
                                  .remove(QRegularExpression("[^a-z0-9]+")));
            list.append(s);
        }
    };
    // The order and counts fix the indices used below: GIFs take 0 to 11, PNGs 12 to 21, JPEGs 22
    // to 31 and WebPs 32 to 39. Index 24 is thus the third JPEG and 16 the fifth PNG.
    add("gif", 6, 1, 0.6);
    add("gif", 6, 12, 0.5);
    add("png", 10, 1, 1.0);
    add("jpg", 10, 1, 1.2);
    add("webp", 7, 1, 1.0);
    add("webp", 1, 16, 0.8);
    // Two large ones: a detailed JPEG of about a megabyte and a big PNG.
    list[22 + 2].style = Style::Noise;
    list[22 + 2].width = 1500;
    list[22 + 2].height = 1000;
    list[22 + 2].quality = 97;
    list[12 + 4].style = Style::Noise;
    list[12 + 4].width = 560;
    list[12 + 4].height = 560;
    for (Sample& s : list) {
        if (s.format == "png")
            s.quality = 0; // Qt reads PNG "quality" as the inverse of compression
    }
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QGuiApplication is constructed, which is when Qt picks its platform
    // plugin. It lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        QTextStream(stderr) << "usage: quib-samplegen FONT OUTDIR\n";
        return 2;
    }
    // Needs the application object above. A negative id means the font could not be loaded, and a
    // fixed family name is used instead.
    const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[1]));
    fontFamily = id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0)
                         : QStringLiteral("DejaVu Sans");
    const QDir out(QString::fromLocal8Bit(argv[2]));
    out.mkpath(".");
    QTextStream list(stdout);
    for (const Sample& s : samples()) {
        // A GIF with one frame also takes the frames route, as a folder holding only 000.png.
        if (s.frames == 1 && s.format != "gif") {
            const QString file = out.filePath(s.name + '.' + s.format);
            // With no format given, Qt takes it from the file's extension. A failed save ends the
            // run with code 1, and files written before it stay.
            if (!drawFrame(s, 0).save(file, nullptr, s.quality)) return 1;
            // Standard output is a list for the next step: "still FILE" for a finished picture,
            // "frames FORMAT DIR" for a folder that has yet to be assembled.
            list << "still " << file << '\n';
            continue;
        }
        // Frames for make-samples to assemble: name/NNN.png.
        out.mkpath(s.name);
        // Three digits with leading zeros make the order by name the order by time: 002.png sorts
        // before 010.png.
        for (int f = 0; f < s.frames; ++f)
            drawFrame(s, f).save(out.filePath(
                QStringLiteral("%1/%2.png").arg(s.name).arg(f, 3, 10, QLatin1Char('0'))));
        list << "frames " << s.format << ' ' << out.filePath(s.name) << '\n';
    }
    return 0;
}
