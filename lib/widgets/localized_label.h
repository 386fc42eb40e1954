#pragma once

#include "l10n/localized_text.h"

#include <QLabel>

namespace mosalo {

// A label showing a LocalizedText: it reads the text again on every change of language.
class LocalizedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit LocalizedLabel(LocalizedText text = {}, QWidget *parent = nullptr);

    void setLocalizedText(LocalizedText text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    LocalizedText text_;
};

} // namespace mosalo
