#include "services/color_codes_service.h"

#include "utils/logger.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>
#include <utility>

namespace mosalo {

namespace {
// One row of a table as split into cells; `broken` marks quoting that cannot be read.
struct TableRow {
    int line = 0;
    QStringList cells;
    bool broken = false;
};

constexpr QChar kSeparator = QLatin1Char(';');
constexpr QChar kQuote = QLatin1Char('"');

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Splits a ";"-separated table into rows. A cell may be enclosed in double quotes, where a
// doubled quote stands for one and separators and line breaks are part of the text. Rows end
// with CR LF (a lone LF or CR is taken as well); a line end at the very end adds no row.
class TableReader final {
public:
    explicit TableReader(const QString &text)
        : text_(text)
    {
    }

    QList<TableRow> rows()
    {
        QList<TableRow> result;
        while (at_ < text_.size())
            result.append(readRow());
        return result;
    }

private:
    TableRow readRow()
    {
        TableRow row;
        row.line = line_;
        while (true) {
            row.cells.append(peek() == kQuote ? readQuotedCell(row) : readPlainCell(row));
            if (peek() == kSeparator) {
                ++at_;
                continue;
            }
            skipLineEnd();
            return row;
        }
    }

    QString readQuotedCell(TableRow &row)
    {
        QString cell;
        ++at_; // the opening quote
        while (true) {
            if (at_ >= text_.size()) {
                row.broken = true; // the quote is never closed
                return cell;
            }
            const QChar c = text_.at(at_++);
            if (c == kQuote) {
                if (peek() != kQuote)
                    break;
                ++at_;
            } else if (c == QLatin1Char('\n')) {
                ++line_;
            }
            cell += c;
        }
        // Text between the closing quote and the end of the cell makes the row unreadable.
        if (at_ < text_.size() && peek() != kSeparator && !isLineEnd(peek())) {
            row.broken = true;
            readPlainCell(row);
        }
        return cell;
    }

    QString readPlainCell(TableRow &row)
    {
        const qsizetype start = at_;
        while (at_ < text_.size() && peek() != kSeparator && !isLineEnd(peek())) {
            if (peek() == kQuote)
                row.broken = true;
            ++at_;
        }
        return text_.mid(start, at_ - start);
    }

    void skipLineEnd()
    {
        if (at_ >= text_.size())
            return;
        if (peek() == QLatin1Char('\r'))
            ++at_;
        if (peek() == QLatin1Char('\n'))
            ++at_;
        ++line_;
    }

    [[nodiscard]] QChar peek() const { return at_ < text_.size() ? text_.at(at_) : QChar(); }

    const QString &text_;
    qsizetype at_ = 0;
    int line_ = 1;
};

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// "#RRGGBB" as an opaque colour; none for anything else.
std::optional<QColor> opaqueHexColor(const QString &text)
{
    if (text.size() != 7 || text.front() != QLatin1Char('#'))
        return std::nullopt;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (!isHexDigit(text.at(i)))
            return std::nullopt;
    }
    return QColor::fromRgba(0xFF000000u | text.mid(1).toUInt(nullptr, 16));
}

QString rowPlace(const QString &catalogueName, int line)
{
    return catalogueName + QStringLiteral(", line ") + QString::number(line);
}

std::optional<ColorCodeItem> itemFromRow(const TableRow &row, const QString &catalogueName)
{
    const auto cellCount = row.cells.size();
    if (row.broken || (cellCount != 3 && cellCount != 4) || row.cells.front().isEmpty()) {
        logger().w(QStringLiteral("Skipped a malformed row of a colour catalogue: ")
            + rowPlace(catalogueName, row.line));
        return std::nullopt;
    }
    const bool hasCode = cellCount == 4;
    ColorCodeItem item;
    item.colorId = row.cells.at(0);
    item.colorCode = row.cells.at(hasCode ? 1 : 0);
    item.colorName = row.cells.at(hasCode ? 2 : 1).trimmed();
    const QString colorCell = row.cells.at(hasCode ? 3 : 2).trimmed();
    // "N/A" marks a colour without a known swatch; the colour stays listed without one.
    if (colorCell != QLatin1String("N/A")) {
        item.color = opaqueHexColor(colorCell);
        if (!item.color) {
            logger().w(QStringLiteral("Kept a catalogue colour without its swatch, its colour "
                                      "cannot be read: ")
                + rowPlace(catalogueName, row.line) + QStringLiteral(", ") + colorCell);
        }
    }
    return item;
}

// Runs on a worker thread: reads every table from its copy of the sources.
QList<ColorsCatalogue> readColorCatalogues(const QList<ColorCatalogueSource> &sources)
{
    QList<ColorsCatalogue> catalogues;
    for (const ColorCatalogueSource &source : sources) {
        ColorsCatalogue catalogue { source.name, {} };
        QFile file(source.path);
        if (file.open(QIODevice::ReadOnly)) {
            catalogue.colors = ColorCodesService::processColorsFileString(
                QString::fromUtf8(file.readAll()), source.name);
        } else {
            logger().e(QStringLiteral("Could not read a colour catalogue: ") + source.path
                + QStringLiteral(", ") + file.errorString());
        }
        catalogues.append(std::move(catalogue));
    }
    return catalogues;
}
} // namespace

QList<ColorCatalogueSource> shippedColorCatalogues()
{
    return {
        { QStringLiteral("Aurora Borealis"), QStringLiteral(":/res/ab_colors.csv") },
        { QStringLiteral("Fairy Dust"), QStringLiteral(":/res/fairy_dust_colors.csv") },
        { QStringLiteral("DMC"), QStringLiteral(":/res/dmc_colors.csv") },
        { QStringLiteral("Diamond Dotz"), QStringLiteral(":/res/dd_colors.csv") },
    };
}

ColorCodesService::ColorCodesService(QList<ColorCatalogueSource> sources, QObject *parent)
    : QObject(parent)
{
    // Not awaited: the loading outlives the constructor, and loaded() is how callers wait for it.
    load(std::move(sources));
}

QCoro::Task<> ColorCodesService::load(QList<ColorCatalogueSource> sources)
{
    QPointer<ColorCodesService> self(this);
    auto catalogues = co_await QtConcurrent::run(readColorCatalogues, std::move(sources));
    if (!self)
        co_return;
    // Later catalogues win an id that several of them list.
    for (const ColorsCatalogue &catalogue : std::as_const(catalogues)) {
        for (const ColorCodeItem &item : catalogue.colors) {
            colorsById_.insert(item.colorId, item);
            catalogueNamesById_.insert(item.colorId, catalogue.name);
        }
    }
    catalogues_ = std::move(catalogues);
    loaded_ = true;
    Q_EMIT colorsLoaded();
}

QCoro::Task<> ColorCodesService::loaded()
{
    if (loaded_)
        co_return;
    co_await qCoro(this, &ColorCodesService::colorsLoaded);
}

const QList<ColorsCatalogue> &ColorCodesService::colorCatalogues() const
{
    if (!loaded_)
        throw std::logic_error("Colors have not been initialized yet!");
    return catalogues_;
}

std::optional<ColorCodeItem> ColorCodesService::colorById(const QString &colorId) const
{
    const auto found = colorsById_.constFind(colorId);
    if (found == colorsById_.cend())
        return std::nullopt;
    return *found;
}

std::optional<QString> ColorCodesService::catalogueNameByColorId(const QString &colorId) const
{
    const auto found = catalogueNamesById_.constFind(colorId);
    if (found == catalogueNamesById_.cend())
        return std::nullopt;
    return *found;
}

QList<ColorCodeItem> ColorCodesService::processColorsFileString(
    const QString &text, const QString &catalogueName)
{
    QList<TableRow> rows = TableReader(text).rows();
    if (rows.isEmpty()) {
        logger().w(QStringLiteral("A colour catalogue has no header row: ") + catalogueName);
        return {};
    }
    rows.removeFirst(); // the header
    QList<ColorCodeItem> items;
    items.reserve(rows.size());
    for (const TableRow &row : std::as_const(rows)) {
        if (row.cells.size() == 1 && row.cells.front().isEmpty() && !row.broken)
            continue; // a blank line
        if (auto item = itemFromRow(row, catalogueName))
            items.append(std::move(*item));
    }
    return items;
}

} // namespace mosalo
