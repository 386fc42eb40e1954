#pragma once

#include "l10n/localized_text.h"

#include <QWidget>

class QLabel;

namespace mosalo {

// The title over a group of settings on the phone settings screens: a full-width strip padded
// 16 at the sides and above and 8 below, the title upper-cased in a small grey semi-bold font.
class SettingsSectionHeader final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSectionHeader(LocalizedText title, QWidget *parent = nullptr);

    [[nodiscard]] QString shownText() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();

    LocalizedText title_;
    QLabel *label_ = nullptr;
};

} // namespace mosalo
