#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QAbstractScrollArea;

namespace mosalo {

class StatsCubit;

// Wraps one section of the statistics and reports it to the state holder the first time any
// of it is on screen: checked once after it is laid out and again on every scroll of the
// nearest scroll area around it, until it has reported.
class StatsSectionTracker final : public QWidget {
    Q_OBJECT
public:
    StatsSectionTracker(
        StatsCubit &cubit, QString section, QWidget *content, QWidget *parent = nullptr);

    [[nodiscard]] const QString &section() const { return section_; }
    [[nodiscard]] bool hasReported() const { return reported_; }

    // Runs the check now (the tracker also runs it by itself).
    void check();

protected:
    bool event(QEvent *event) override;

private:
    void attach();
    void scheduleCheck();

    QPointer<StatsCubit> cubit_;
    QString section_;
    bool reported_ = false;
    bool checkQueued_ = false;
    QPointer<QAbstractScrollArea> scrollArea_;
    QMetaObject::Connection scrolled_;
};

} // namespace mosalo
