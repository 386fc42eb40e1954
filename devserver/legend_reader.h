#pragma once

#include "utils/json_fwd.h"

#include <QImage>
#include <QString>

#include <memory>

namespace tesseract {
class TessBaseAPI;
}

namespace mosalo::devserver {

class LegendCodeMatcher;

// Reads the colour legend of a kit from a photo the way the maker's legend-reading service
// answers: Tesseract finds the words, the words are grouped into the table's rows, the code
// column is the column of code-like words that most rows share, and every code is matched
// against the catalogues. Each row gives its code, what was read, a mark where the reader is
// unsure, candidates, its box as fractions of the picture, and the symbol left of the code with
// a small picture of it. Not thread-safe: one reading at a time.
class LegendReader final {
public:
    explicit LegendReader(const LegendCodeMatcher &matcher);
    LegendReader();
    ~LegendReader();
    LegendReader(const LegendReader &) = delete;
    LegendReader &operator=(const LegendReader &) = delete;

    // Pictures smaller than this on either side are too small to read.
    static constexpr int kMinShortSide = 48;
    static constexpr int kMinLongSide = 160;
    // Larger pictures are scaled down to this long side first; the legend's text stays readable
    // and the reading time stays bounded.
    static constexpr int kMaxReadSide = 1600;

    // The folder of Tesseract's language data: TESSDATA_PREFIX (or its "tessdata" folder) when
    // it holds English, else Debian's /usr/share/tesseract-ocr/<version>/tessdata; empty when
    // neither does.
    [[nodiscard]] static QString tessdataFolder();
    // Whether Tesseract started; when not, read() cannot be called.
    [[nodiscard]] bool isReady() const { return api_ != nullptr; }

    // {"status": "ok" | "too_small" | "nothing_found", "rows": [...]} in the service's form.
    [[nodiscard]] Json read(const QImage &picture);

private:
    const LegendCodeMatcher &matcher_;
    std::unique_ptr<tesseract::TessBaseAPI> api_;
};

} // namespace mosalo::devserver
