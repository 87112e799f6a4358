#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>

#include "Tallyvane/Kit/RoundedPanel.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

namespace tallyvane {

// The title and detail at the top of a setup step.
class StepHeader : public QWidget {
public:
    StepHeader(const QString& title, const QString& detail, QWidget* parent = nullptr);
};

// A setup step's page: a frameless scroll area filling the step, its content with the header on
// top; the step adds the rest to `layout`.
struct StepPage {
    QScrollArea* scroll;
    QWidget* content;
    QVBoxLayout* layout;
};
StepPage makeStepPage(QWidget* step, const QString& title, const QString& detail);

// A title over a caption (caption type, secondary colour), `spacing` points apart.
QWidget* makeCaptioned(const QString& title, const QString& caption, int spacing, QWidget* parent);

// A switch whose label is a title over a caption: a press anywhere on the texts flips it, and a
// screen reader hears both texts as its name.
class CaptionedSwitch : public QWidget {
    Q_OBJECT
public:
    CaptionedSwitch(const QString& title, const QString& caption, int spacing, QWidget* parent = nullptr);
    QCheckBox* toggle() const { return m_toggle; }
    QWidget* texts() const { return m_texts; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCheckBox* m_toggle;
    QWidget* m_texts;
};

// A busy indicator 60 wide at most, with no text, for a step's waits.
QProgressBar* makeSpinner(QWidget* parent);

// A symbol of the chart set drawn `side` points square in `color` (asked again at every palette
// change), as a label of its own.
QLabel* makeSymbolMark(const char* symbol, std::function<QColor()> color, int side, QWidget* parent);

// A provider's card in the setup assistant: title, badge and content, on a rounded panel.
class SetupCard : public RoundedPanel {
    Q_OBJECT
public:
    // The badge: waiting (orange, clock), done (green, check mark) or todo ("Not connected").
    struct State {
        enum class Kind { waiting, done, todo };
        Kind kind = Kind::todo;
        std::string text;
        bool operator==(const State&) const = default;
        static State waiting(std::string text) { return { Kind::waiting, std::move(text) }; }
        static State done(std::string text) { return { Kind::done, std::move(text) }; }
        static State todo() { return { Kind::todo, {} }; }
    };

    SetupCard(const QString& title, const QString& symbol, const State& state, QWidget* parent = nullptr);

    QVBoxLayout* content() const { return m_content; }
    QLabel* badge() const { return m_badge; }

private:
    QVBoxLayout* m_content;
    QLabel* m_badge;
};

} // namespace tallyvane
