// Writes a demo game folder: players.dat and eight 80 by 80 portraits, all made here.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// One player's six lines in players.dat, plus the two colours of its portrait.
struct DemoPlayer
{
    const char *name; // Windows-1252 bytes, as the game stores them
    const char *description;
    // Written as decimal text lines.
    int strength, weakness, power;
    const char *powerName;
    QColor background, uniform;
};

// Eight players, numbered 1 to 8 in this order, which gives the portrait files player1.bmp to
// player8.bmp.
const DemoPlayer players[] = {
    {"Marshal Varga", "Old cavalry man, slow to anger and hard to stop", 0, 3, 1, "Iron Charge",
     QColor(70, 110, 160), QColor(60, 70, 40)},
    {"Lena Ostrova", "Artillery genius who \"never misses twice\"", 1, 0, 2, "Thunder Line",
     QColor(170, 60, 50), QColor(80, 80, 90)},
    {"Admiral Kass", "Rules the coast, fears the mountains", 4, 2, 6, "Broadside",
     QColor(30, 60, 110), QColor(230, 230, 240)},
    {"R\xE9na Dufay", "Quick, clever, and always late", 3, 4, 5, "Night Raid", QColor(90, 40, 120),
     QColor(40, 40, 40)},
    {"   Old Brun", "Mechanic who keeps the tanks rolling", 2, 1, 0, "Field Repairs",
     QColor(150, 120, 60), QColor(110, 70, 30)},
    {"Sable", "Sniper; nobody has seen her face", 1, 5, 3, "Dead Eye", QColor(40, 90, 60),
     QColor(30, 50, 30)},
    {"Commander Holt", "Careful, balanced, never in a hurry", 5, 5, 4, "Second Wind",
     QColor(120, 120, 120), QColor(50, 60, 110)},
    {"Yara Tesh", "Pilot of the red squadron", 3, 2, 2, "Red Sky", QColor(200, 140, 40),
     QColor(150, 30, 30)},
};

QImage portrait(const DemoPlayer &p, int number)
{
    // RGB888 has no alpha channel, so the BMP is saved with plain colour pixels.
    QImage image(80, 80, QImage::Format_RGB888);
    image.fill(p.background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Shoulders, head and cap: simple shapes that differ by colour and number.
    painter.setBrush(p.uniform);
    painter.drawRoundedRect(QRectF(12, 56, 56, 30), 14, 14);
    painter.setBrush(QColor(235, 200, 170));
    painter.drawEllipse(QRectF(25, 22, 30, 34));
    painter.setBrush(p.uniform.darker(130));
    QPainterPath cap;
    cap.moveTo(22, 30);
    // The cap's control point drops one pixel per number: player 1 peaks toward y = 5 and player 8
    // toward y = 12.
    cap.quadTo(40, 4 + number, 58, 30);
    cap.closeSubpath();
    painter.drawPath(cap);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    // The player's number goes in the top-left 20 by 18 corner.
    painter.drawText(QRectF(2, 2, 20, 18), Qt::AlignCenter, QString::number(number));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // A QGuiApplication is created before any QPainter text is drawn.
    QGuiApplication app(argc, argv);
    // The folder is the first argument if given, otherwise the current directory. It is not
    // created here, so a missing folder makes the first portrait save fail.
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    QByteArray roster;
    int number = 0;
    for (const DemoPlayer &p : players) {
        ++number;
        // Per player: name, description, strength, weakness, power and power name, each ending in
        // CRLF, so 48 lines in all.
        for (const QByteArray &line :
             {QByteArray(p.name), QByteArray(p.description), QByteArray::number(p.strength),
              QByteArray::number(p.weakness), QByteArray::number(p.power),
              QByteArray(p.powerName)}) {
            roster += line + "\r\n";
        }
        const QString file = folder.filePath(QStringLiteral("player%1.bmp").arg(number));
        // Portraits are written before players.dat. A failure stops with exit code 1, leaving any
        // portraits already written.
        if (!portrait(p, number).save(file, "BMP")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    QFile out(folder.filePath(QStringLiteral("players.dat")));
    // Truncate replaces any earlier players.dat. A failed open or a short write returns 1 without
    // a message.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(roster) != roster.size())
        return 1;
    return 0;
}
