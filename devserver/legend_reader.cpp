/*
 * Turns a photo of a colour legend into JSON rows with Tesseract. A sparse-text pass over a scaled
 * grey copy gives words, which are levelled for skew, grouped into lines and searched for the code
 * column; a single-character pass then looks left of the codes that still lack a symbol. Lines and
 * found rows hold pointers into the word vectors, so those vectors must outlive them and must not
 * reallocate. Distances are mostly multiples of the median word height, so they follow the size of
 * the print. Boxes stay in scaled pixels until the answer is built, where they become fractions.
 */
#include "legend_reader.h"

#include "legend_code_matcher.h"
#include "utils/json.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QtDebug>

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace mosalo::devserver {

namespace {
// A code read with less confidence than this (Tesseract's 0 to 100) is offered for a check.
constexpr float kSureCode = 60.0f;
// The same for a symbol.
constexpr float kSureSymbol = 70.0f;
// Symbol pictures fit in a square of this side.
constexpr int kSymbolPictureSide = 64;
// Longer texts left of the code are not a symbol.
constexpr int kMaxSymbolLength = 3;
// The steepest skew of a photographed table that rows are straightened for, in radians.
constexpr double kMaxSkew = 0.15;

// One word as Tesseract read it; the box is in pixels of the scaled grey picture, not of the
// photo.
struct Word {
    QString text;
    float confidence = 0;
    QRect box;
    [[nodiscard]] double centreX() const { return box.left() + box.width() / 2.0; }
    [[nodiscard]] double centreY() const { return box.top() + box.height() / 2.0; }
};

using Row = std::vector<const Word *>;

// An empty folder is refused first, since the joined path would otherwise point at the root of the
// file system.
bool holdsEnglish(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo::exists(folder + QStringLiteral("/eng.traineddata"));
}

// Copies the words of the latest Recognize() out of Tesseract, so they stay valid when the next
// recognition replaces its results.
std::vector<Word> readWords(tesseract::TessBaseAPI &api)
{
    std::vector<Word> words;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return words;
    do {
        if (it->Empty(tesseract::RIL_WORD))
            continue;
        // Tesseract hands over a new[] array here, which the caller has to free as an array.
        const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!text || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
            continue;
        Word word;
        word.text = QString::fromUtf8(text.get()).trimmed();
        // Table rules read as bars; they are never a code or a symbol.
        if (word.text.isEmpty() || word.text.count(QLatin1Char('|')) == word.text.size())
            continue;
        word.confidence = it->Confidence(tesseract::RIL_WORD);
        // Tesseract's right and bottom lie one past the word while QRect counts its last pixel,
        // hence the minus one: left 10 and right 30 become a box 20 wide.
        word.box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
        words.push_back(word);
    } while (it->Next(tesseract::RIL_WORD));
    return words;
}

// Takes a copy because nth_element reorders it. An even count gives the upper of the two middle
// values (1, 2, 3, 4 gives 3), and no values give 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The slope of the text lines: the median of the slopes between neighbouring words of a line.
double skewOf(const std::vector<Word> &words, double lineHeight)
{
    std::vector<double> slopes;
    for (const Word &a : words) {
        const Word *next = nullptr;
        for (const Word &b : words) {
            if (&a == &b || b.box.left() <= a.box.right())
                continue;
            // Two words share a line when their boxes overlap by at least half the height of the
            // lower box; a negative overlap means that they do not meet at all.
            const int overlap
                = std::min(a.box.bottom(), b.box.bottom()) - std::max(a.box.top(), b.box.top());
            if (overlap < std::min(a.box.height(), b.box.height()) / 2)
                continue;
            if (b.box.left() - a.box.right() > 6 * lineHeight)
                continue;
            // Only the closest word on the right counts, so each word adds at most one slope.
            if (!next || b.box.left() < next->box.left())
                next = &b;
        }
        if (next) {
            // Centres of boxes of different heights shift, so compare the bottoms.
            const double dx = next->centreX() - a.centreX();
            // dx is above zero because the neighbour starts right of this word's end. Bottoms 100
            // and 103 with centres 60 apart give a slope of 0.05.
            slopes.push_back((next->box.bottom() - a.box.bottom()) / dx);
        }
    }
    // The median keeps a few wrong pairs from tilting the table, and the clamp limits what a bad
    // reading can do. Without any pair the slope is 0 and rows are grouped as they stand.
    return std::clamp(median(slopes), -kMaxSkew, kMaxSkew);
}

// Words grouped into lines of the table, top to bottom, each left to right.
std::vector<Row> rowsOf(const std::vector<Word> &words, double lineHeight)
{
    const double slope = skewOf(words, lineHeight);
    // The height a word's bottom would have if its line were flat. With a slope of 0.05, a bottom
    // of 120 at x 400 and one of 100 at x 0 both give level 100.
    auto level = [slope](const Word &word) { return word.box.bottom() - slope * word.centreX(); };
    std::vector<const Word *> order;
    order.reserve(words.size());
    for (const Word &word : words)
        order.push_back(&word);
    std::sort(order.begin(), order.end(), [&](const Word *a, const Word *b) {
        return level(*a) < level(*b);
    });
    std::vector<Row> rows;
    double rowLevel = 0;
    for (const Word *word : order) {
        // The distance is measured from the first word of the row, not from the previous word, so
        // small steps cannot chain two rows together. With a line height of 20, levels 100, 108
        // and 109 share a row and 112 starts the next.
        if (rows.empty() || level(*word) - rowLevel > 0.5 * lineHeight) {
            rows.emplace_back();
            rowLevel = level(*word);
        }
        rows.back().push_back(word);
    }
    for (Row &row : rows) {
        std::sort(row.begin(), row.end(), [](const Word *a, const Word *b) {
            return a->box.left() < b->box.left();
        });
    }
    return rows;
}

// The outer edges of the column's words, and the median of their centres.
struct Column {
    double left = 0;
    double right = 0;
    double centre = 0;
};

// The column of code-like words that the most rows share; the leftmost of equals, since a
// legend's count column is numeric too and comes after the code.
std::optional<Column> codeColumnOf(
    const std::vector<Row> &rows, const LegendCodeMatcher &matcher, double tolerance)
{
    // The row index is kept so that two code-like words in one row count as one row for the
    // column.
    struct Entry {
        double centre;
        size_t row;
        const Word *word;
    };
    std::vector<Entry> entries;
    for (size_t i = 0; i < rows.size(); ++i) {
        for (const Word *word : rows[i]) {
            if (matcher.looksLikeCode(word->text))
                entries.push_back({ word->centreX(), i, word });
        }
    }
    if (entries.empty())
        return std::nullopt;
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.centre < b.centre;
    });
    std::optional<Column> best;
    size_t bestRows = 0;
    size_t start = 0;
    while (start < entries.size()) {
        size_t end = start + 1;
        // Each centre is compared with the one before it, so a column may grow wider than the
        // tolerance. With a tolerance of 30, centres 100, 120 and 145 form one column and 300
        // starts another.
        while (end < entries.size() && entries[end].centre - entries[end - 1].centre <= tolerance)
            ++end;
        std::vector<size_t> rowsIn;
        std::vector<double> centres;
        Column column {
            double(entries[start].word->box.left()), double(entries[start].word->box.right()), 0
        };
        for (size_t i = start; i < end; ++i) {
            rowsIn.push_back(entries[i].row);
            centres.push_back(entries[i].centre);
            column.left = std::min<double>(column.left, entries[i].word->box.left());
            column.right = std::max<double>(column.right, entries[i].word->box.right());
        }
        std::sort(rowsIn.begin(), rowsIn.end());
        // unique() needs the sorted order: rows 0, 0 and 1 count as 2.
        const size_t count = size_t(std::unique(rowsIn.begin(), rowsIn.end()) - rowsIn.begin());
        // Columns come from left to right, so the strict comparison is what leaves a tie with the
        // leftmost.
        if (count > bestRows) {
            bestRows = count;
            column.centre = median(centres);
            best = column;
        }
        start = end;
    }
    return best;
}

// The row's word in the code column, nearest its centre.
const Word *codeWordOf(const Row &row, const Column &column, double tolerance)
{
    const Word *best = nullptr;
    for (const Word *word : row) {
        // Any word that touches the widened column qualifies, code-like or not, so a badly read
        // code still reaches the matcher. Null comes back when the row has nothing there.
        if (word->box.right() < column.left - tolerance
            || word->box.left() > column.right + tolerance)
            continue;
        if (!best
            || std::abs(word->centreX() - column.centre)
                < std::abs(best->centreX() - column.centre))
            best = word;
    }
    return best;
}

// Cuts the symbol out of the full-size photo. Dividing by the scale undoes the shrinking, and
// rounding outwards keeps the edge pixels: at scale 0.5 with a pad of 5, a left edge of 100
// becomes 190.
QByteArray symbolPicture(const QImage &picture, const QRect &box, double scale, int pad)
{
    const QRect source = QRect(QPoint(int(std::floor((box.left() - pad) / scale)),
                                   int(std::floor((box.top() - pad) / scale))),
        QPoint(int(std::ceil((box.right() + pad) / scale)),
            int(std::ceil((box.bottom() + pad) / scale))))
                             .intersected(picture.rect());
    if (source.isEmpty())
        return {};
    QImage cut = picture.copy(source);
    // Cuts are only ever shrunk; a small one keeps its own size.
    if (cut.width() > kSymbolPictureSide || cut.height() > kSymbolPictureSide)
        cut = cut.scaled(
            kSymbolPictureSide, kSymbolPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!cut.save(&buffer, "PNG"))
        return {};
    return png;
}

// The text of a symbol without the bars and brackets that a swatch's frame adds at its sides;
// `trimmed` tells whether any were there.
QString withoutFrame(const QString &text, bool &trimmed)
{
    static const QString frame = QStringLiteral("|[](){}!");
    qsizetype start = 0;
    qsizetype end = text.size();
    // At least one character is left over, so a symbol that is itself a bracket survives: "|A|"
    // becomes "A", while "[" stays as it is.
    while (end - start > 1 && frame.contains(text[start]))
        ++start;
    while (end - start > 1 && frame.contains(text[end - 1]))
        --end;
    trimmed = start > 0 || end < text.size();
    return text.mid(start, end - start);
}

Json textList(const QStringList &texts)
{
    Json list = Json::array();
    for (const QString &text : texts)
        list.push_back(text.toStdString());
    return list;
}
} // namespace

LegendReader::LegendReader(const LegendCodeMatcher &matcher)
    : matcher_(matcher)
{
    const QString folder = tessdataFolder();
    if (folder.isEmpty()) {
        qWarning("The legend reader found no English Tesseract data");
        return;
    }
    // Tesseract spreads its network over OpenMP threads that spin while they wait; on a busy
    // machine that makes a reading many times slower than one thread. The stand-in reads one
    // picture at a time, so every parallel region of the process runs on one thread.
    omp_set_max_active_levels(0);
    // The engine stays local until Init() succeeds. Each early return therefore leaves api_ null,
    // which is what isReady() reports.
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    if (api->Init(folder.toLocal8Bit().constData(), "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        qWarning("Tesseract did not start with the data in %s", qPrintable(folder));
        return;
    }
    // Tables hold words scattered in columns: find as much text as there is, in no given order.
    api->SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
    api->SetVariable("debug_file", "/dev/null");
    api_ = std::move(api);
}

LegendReader::LegendReader()
    : LegendReader(LegendCodeMatcher::shipped())
{
}

// Defined here because the header only declares TessBaseAPI, and the unique_ptr needs the full
// type to delete it.
LegendReader::~LegendReader()
{
    if (api_)
        api_->End();
}

QString LegendReader::tessdataFolder()
{
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty()) {
        // A prefix without English data does not end the search; the shared folders are tried
        // next.
        for (const QString &folder :
            { prefix, QDir(prefix).filePath(QStringLiteral("tessdata")) }) {
            if (holdsEnglish(folder))
                return QDir(folder).absolutePath();
        }
    }
    const QDir shared(QStringLiteral("/usr/share/tesseract-ocr"));
    QStringList versions = shared.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // The newest version first.
    std::reverse(versions.begin(), versions.end());
    for (const QString &version : versions) {
        const QString folder = shared.filePath(version + QStringLiteral("/tessdata"));
        if (holdsEnglish(folder))
            return folder;
    }
    return {};
}

Json LegendReader::read(const QImage &picture)
{
    Q_ASSERT(api_);
    Json answer = Json::object();
    const int shortSide = std::min(picture.width(), picture.height());
    const int longSide = std::max(picture.width(), picture.height());
    // A null picture has sides of 0 and ends here too. Both limits must hold: 400 by 40 fails on
    // the short side, 150 by 100 on the long one.
    if (picture.isNull() || shortSide < kMinShortSide || longSide < kMinLongSide) {
        answer["status"] = "too_small";
        answer["rows"] = Json::array();
        return answer;
    }
    // Scaled before it turns grey: Qt's smooth scaling is fastest on colour pictures.
    double scale = 1.0;
    // Only this copy is scaled and turned grey; the symbol pictures are cut from the untouched
    // colour photo later.
    QImage gray = picture;
    if (longSide > kMaxReadSide) {
        // A long side of 3200 gives 0.5, and symbolPicture() needs the same factor to find its way
        // back.
        scale = double(kMaxReadSide) / longSide;
        gray = gray.scaled(qRound(gray.width() * scale),
            qRound(gray.height() * scale),
            Qt::IgnoreAspectRatio,
            Qt::SmoothTransformation);
    }
    gray = gray.convertToFormat(QImage::Format_Grayscale8);
    // QImage pads its lines to whole 32-bit words, so the real line length is passed and not the
    // width.
    api_->SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    api_->SetSourceResolution(300);
    // The symbol pass of an earlier reading left the engine in single-character mode, so the mode
    // is set again for each picture.
    api_->SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
    std::vector<Word> words;
    // A failed recognition leaves the list empty, and the answer becomes "nothing_found".
    if (api_->Recognize(nullptr) == 0)
        words = readWords(*api_);

    std::vector<double> heights;
    for (const Word &word : words)
        heights.push_back(word.box.height());
    // The floor of 1 keeps the distances below above zero when no word was found.
    const double lineHeight = std::max(1.0, median(heights));
    const std::vector<Row> lines = rowsOf(words, lineHeight);
    // At a width of 1600 the tolerance is at least 32 pixels, which lets codes of different
    // lengths fall into one column even in small print.
    const double tolerance = std::max(lineHeight, 0.02 * gray.width());
    const std::optional<Column> column = codeColumnOf(lines, matcher_, tolerance);

    // A row to be reported. The pointers lead into `lines`, `words` and `symbols`; code or symbol
    // may be null, but not both.
    struct Found {
        const Row *line;
        const Word *code;
        const Word *symbol;
    };
    std::vector<Found> found;
    if (column) {
        for (const Row &line : lines) {
            const Word *code = codeWordOf(line, *column, tolerance);
            const Word *symbol = nullptr;
            for (const Word *word : line) {
                // The line runs from left to right, so the last hit wins: the word closest to the
                // code. Without a code, the column's left edge takes its place.
                if (word->centreX() < (code ? code->box.left() : column->left))
                    symbol = word;
            }
            if (code) {
                // The match is needed before the row is kept: a word without digits stays only if
                // the catalogues have it, exactly or through confusable characters.
                const auto match = matcher_.match(code->text);
                const bool digits = std::any_of(
                    code->text.cbegin(), code->text.cend(), [](QChar c) { return c.isDigit(); });
                // Headings and titles: words in the column that are no code and hold no digit.
                if (!digits
                    && (match.kind == LegendCodeMatcher::Kind::near
                        || match.kind == LegendCodeMatcher::Kind::unknown))
                    continue;
            } else if (!symbol || line.back()->box.left() <= column->right) {
                // Nothing in the code column and not a row around it.
                continue;
            }
            // A row without a code gets here only with a word left of the column and another that
            // starts right of it; it is reported as "not_read" rather than dropped.
            found.push_back({ &line, code, symbol });
        }
    }
    // A symbol printed in a swatch is seldom found among the page's words: read the space left
    // of the code alone, as one character.
    std::vector<Word> symbols;
    // row.symbol points into this vector. At most one word is added for each found row, so the
    // reserved room keeps those pointers valid.
    symbols.reserve(found.size());
    api_->SetPageSegMode(tesseract::PSM_SINGLE_CHAR);
    for (Found &row : found) {
        if (row.symbol || !row.code)
            continue;
        // The band runs from the picture's left edge to just before the code and is a little
        // taller than it. With a line height of 20 and a code at left 200, top 100 and bottom 119,
        // it covers x 0 to 194 and y 93 to 126.
        const int top = row.code->box.top() - qRound(lineHeight * 0.35);
        const int bottom = row.code->box.bottom() + qRound(lineHeight * 0.35);
        const int right = row.code->box.left() - qRound(lineHeight * 0.3);
        const QRect band = QRect(QPoint(0, top), QPoint(right, bottom)).intersected(gray.rect());
        if (band.width() < lineHeight / 2 || band.height() < lineHeight / 2)
            continue;
        // Restricts the next recognition without loading the picture again; the word boxes still
        // come back in coordinates of the whole picture.
        api_->SetRectangle(band.left(), band.top(), band.width(), band.height());
        if (api_->Recognize(nullptr) != 0)
            continue;
        // Only the first word is taken; the loop also covers an empty result.
        for (Word word : readWords(*api_)) {
            symbols.push_back(word);
            row.symbol = &symbols.back();
            break;
        }
    }
    // Frees the picture and the results inside Tesseract but keeps the loaded language data for
    // the next reading.
    api_->Clear();

    const size_t withSymbol = size_t(std::count_if(
        found.begin(), found.end(), [](const Found &row) { return row.symbol != nullptr; }));
    // At least half of the rows must have a symbol, so a stray word does not give the whole table
    // a symbol column: 3 of 6 is enough, 2 of 5 is not. The second test covers an empty list,
    // where 0 >= 0 would hold.
    const bool symbolColumn = withSymbol * 2 >= found.size() && withSymbol > 0;

    Json rows = Json::array();
    const double width = gray.width();
    const double height = gray.height();
    const int pad = qRound(lineHeight * 0.25);
    for (const Found &row : found) {
        Json json = Json::object();
        if (row.code) {
            const auto match = matcher_.match(row.code->text);
            json["read"] = row.code->text.toStdString();
            switch (match.kind) {
            case LegendCodeMatcher::Kind::exact:
                json["code"] = match.code.toStdString();
                // The text is a catalogue code, but a weak reading may have hit the wrong one, so
                // it is offered for a check with itself as the only candidate.
                if (row.code->confidence < kSureCode) {
                    json["mark"] = "check";
                    QStringList candidates { match.code };
                    json["candidates"] = textList(candidates);
                } else {
                    json["mark"] = nullptr;
                }
                break;
            case LegendCodeMatcher::Kind::corrected:
                json["code"] = match.code.toStdString();
                json["mark"] = "corrected";
                break;
            case LegendCodeMatcher::Kind::near:
                json["code"] = match.code.toStdString();
                json["mark"] = "check";
                json["candidates"] = textList(match.candidates);
                break;
            case LegendCodeMatcher::Kind::unknown:
                json["code"] = nullptr;
                json["mark"] = "unknown";
                break;
            }
        } else {
            json["code"] = nullptr;
            json["read"] = nullptr;
            json["mark"] = "not_read";
        }
        // Gives the key to the rows that set no candidates above, so each row has the same form.
        if (!json.contains("candidates"))
            json["candidates"] = Json::array();
        QRect box;
        for (const Word *word : *row.line)
            box = box.united(word->box);
        box.adjust(-pad, -pad, pad, pad);
        // QRect's right and bottom are the last pixels inside, so one is added before dividing:
        // 1599 of 1600 gives 1.0. The clamp takes back padding that crosses the picture's edge.
        json["box"] = Json::array({ std::clamp(box.left() / width, 0.0, 1.0),
            std::clamp(box.top() / height, 0.0, 1.0),
            std::clamp((box.right() + 1) / width, 0.0, 1.0),
            std::clamp((box.bottom() + 1) / height, 0.0, 1.0) });
        if (symbolColumn) {
            Json symbol = Json::object();
            const Word *word = row.symbol;
            bool trimmed = false;
            const QString character = word ? withoutFrame(word->text, trimmed) : QString();
            // Longer text is taken for a label: it is marked "not_read", but its picture is still
            // added below.
            if (word && character.size() <= kMaxSymbolLength) {
                symbol["char"] = character.toStdString();
                // A removed frame asks for a check even at high confidence, since a bar may have
                // been part of the symbol.
                symbol["mark"]
                    = trimmed || word->confidence < kSureSymbol ? Json("check") : Json(nullptr);
            } else {
                symbol["mark"] = "not_read";
            }
            if (word) {
                const QByteArray png = symbolPicture(picture, word->box, scale, pad);
                // The key is left out when the cut is empty or could not be written as PNG.
                if (!png.isEmpty())
                    symbol["picture"] = png.toBase64().toStdString();
            }
            json["symbol"] = symbol;
        }
        rows.push_back(json);
    }
    answer["status"] = rows.empty() ? "nothing_found" : "ok";
    answer["rows"] = rows;
    return answer;
}

} // namespace mosalo::devserver
