#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

namespace mosalo::test {

// One printed row of a kit's colour legend.
struct LegendPictureRow {
    QString symbol;
    QString code;
    QString name;
    int count = 0;
    QColor colour;
};

// Twelve DMC colours as a kit's legend prints them, each with its own symbol.
inline QList<LegendPictureRow> twelveDmcLegendRows()
{
    return {
        { QStringLiteral("A"),
            QStringLiteral("310"),
            QStringLiteral("Black"),
            5120,
            QColor(QRgb(0x000000)) },
        { QStringLiteral("B"),
            QStringLiteral("321"),
            QStringLiteral("Red"),
            2380,
            QColor(QRgb(0xC72B3B)) },
        { QStringLiteral("C"),
            QStringLiteral("666"),
            QStringLiteral("Bright Red"),
            1460,
            QColor(QRgb(0xE31D42)) },
        { QStringLiteral("+"),
            QStringLiteral("699"),
            QStringLiteral("Green"),
            3310,
            QColor(QRgb(0x056517)) },
        { QStringLiteral("#"),
            QStringLiteral("703"),
            QStringLiteral("Chartreuse"),
            870,
            QColor(QRgb(0x7BB547)) },
        { QStringLiteral("K"),
            QStringLiteral("725"),
            QStringLiteral("Topaz Medium Light"),
            1925,
            QColor(QRgb(0xFFC840)) },
        { QStringLiteral("M"),
            QStringLiteral("798"),
            QStringLiteral("Delft Blue Dark"),
            2204,
            QColor(QRgb(0x466A8E)) },
        { QStringLiteral("X"),
            QStringLiteral("820"),
            QStringLiteral("Royal Blue Very Dark"),
            640,
            QColor(QRgb(0x0E365C)) },
        { QStringLiteral("S"),
            QStringLiteral("898"),
            QStringLiteral("Coffee Brown Very Dark"),
            1317,
            QColor(QRgb(0x492A13)) },
        { QStringLiteral("%"),
            QStringLiteral("3865"),
            QStringLiteral("Winter White"),
            4410,
            QColor(QRgb(0xF9F7F1)) },
        { QStringLiteral("@"),
            QStringLiteral("B5200"),
            QStringLiteral("Snow White"),
            2760,
            QColor(QRgb(0xFFFFFF)) },
        { QStringLiteral("Z"),
            QStringLiteral("550"),
            QStringLiteral("Violet Very Dark"),
            998,
            QColor(QRgb(0x5C184E)) },
    };
}

// A legend table as printed on a kit's canvas: a heading line, then for each row a swatch with
// the symbol, the code, the colour's name and the count of drills, on white with light rules.
inline QImage drawLegendTable(const QList<LegendPictureRow> &rows, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double margin = size.width() * 0.04;
    const double lineHeight = (size.height() - 2 * margin) / (rows.size() + 1);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(lineHeight * 0.42));
    painter.setFont(font);
    const double width = size.width() - 2 * margin;
    // Columns: symbol, code, name, count.
    const double columns[] = { 0.0, 0.16, 0.36, 0.82, 1.0 };
    auto cell = [&](int row, int column) {
        return QRectF(margin + columns[column] * width,
            margin + row * lineHeight,
            (columns[column + 1] - columns[column]) * width,
            lineHeight);
    };
    painter.setPen(QColor(QRgb(0x333333)));
    const QString headings[] = { QStringLiteral("Symbol"),
        QStringLiteral("Code"),
        QStringLiteral("Name"),
        QStringLiteral("Count") };
    for (int column = 0; column < 4; ++column)
        painter.drawText(cell(0, column).adjusted(lineHeight * 0.2, 0, 0, 0),
            Qt::AlignLeft | Qt::AlignVCenter,
            headings[column]);
    for (int i = 0; i < rows.size(); ++i) {
        const LegendPictureRow &row = rows[i];
        const QRectF symbolCell = cell(i + 1, 0);
        const double side = lineHeight * 0.72;
        const QRectF swatch(symbolCell.left() + lineHeight * 0.2,
            symbolCell.center().y() - side / 2,
            side * 1.3,
            side);
        // The symbol on a pale tint of the colour, so that it stays legible on dark colours.
        QColor tint = row.colour;
        tint.setAlphaF(0.18);
        painter.fillRect(swatch, Qt::white);
        painter.fillRect(swatch, tint);
        painter.setPen(QPen(row.colour, 3));
        painter.drawRect(swatch);
        painter.setPen(Qt::black);
        painter.drawText(swatch, Qt::AlignCenter, row.symbol);
        painter.drawText(cell(i + 1, 1).adjusted(lineHeight * 0.2, 0, 0, 0),
            Qt::AlignLeft | Qt::AlignVCenter,
            row.code);
        painter.drawText(cell(i + 1, 2).adjusted(lineHeight * 0.2, 0, 0, 0),
            Qt::AlignLeft | Qt::AlignVCenter,
            row.name);
        painter.drawText(cell(i + 1, 3).adjusted(lineHeight * 0.2, 0, 0, 0),
            Qt::AlignLeft | Qt::AlignVCenter,
            QString::number(row.count));
    }
    painter.setPen(QPen(QColor(QRgb(0xBBBBBB)), 2));
    for (int i = 0; i <= rows.size() + 1; ++i)
        painter.drawLine(QPointF(margin, margin + i * lineHeight),
            QPointF(margin + width, margin + i * lineHeight));
    return image;
}

// `table` as a phone photo of it: turned by `degrees` on a white ground, slightly blurred and
// JPEG-compressed at `quality`.
inline QByteArray photographLegend(const QImage &table, double degrees = 2.0, int quality = 80)
{
    QImage turned(table.size(), QImage::Format_RGB32);
    turned.fill(Qt::white);
    {
        QPainter painter(&turned);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(table.width() / 2.0, table.height() / 2.0);
        painter.rotate(degrees);
        painter.translate(-table.width() / 2.0, -table.height() / 2.0);
        painter.drawImage(0, 0, table);
    }
    // A mild blur: down to two thirds and back, as a phone's optics and processing soften print.
    const QImage soft = turned
                            .scaled(turned.width() * 2 / 3,
                                turned.height() * 2 / 3,
                                Qt::IgnoreAspectRatio,
                                Qt::SmoothTransformation)
                            .scaled(turned.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    soft.save(&buffer, "JPEG", quality);
    return jpeg;
}

// The twelve DMC rows drawn at the size of a cropped phone photo (2400 × 1800) and photographed.
inline QByteArray twelveDmcLegendPhoto()
{
    return photographLegend(drawLegendTable(twelveDmcLegendRows(), QSize(2400, 1800)));
}

} // namespace mosalo::test
