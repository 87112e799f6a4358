#pragma once

#include <QWidget>

namespace tallyvane {

// One coming-up event on one line: its title in the primary colour, then its detail in the
// secondary colour, as one text cut at its end with "…" where the row gives it less than its whole
// width. It asks for its whole width and takes down to the ellipsis alone.
class ComingUpRow : public QWidget {
    Q_OBJECT
public:
    explicit ComingUpRow(QWidget* parent = nullptr);

    void setRuns(const QString& title, const QString& detail);
    const QString& title() const { return m_title; }
    const QString& detail() const { return m_detail; }
    // What the width shows: the whole text, or its start and "…".
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_detail;
};

} // namespace tallyvane
