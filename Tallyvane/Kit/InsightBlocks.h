#pragma once

#include <QLabel>
#include <QToolButton>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/InsightAnswer.h"
#include "Tallyvane/Kit/RoundedPanel.h"

class QFrame;

namespace tallyvane {

// The headline colour of an answer's tone.
QColor insightHeadlineColor(InsightAnswer::Tone tone);

// The card of one answer: the question in capitals, the headline in its tone, the detail.
class InsightCard : public RoundedPanel {
    Q_OBJECT
public:
    explicit InsightCard(const InsightAnswer& answer, QWidget* parent = nullptr);
    QLabel* questionLabel() const { return m_question; }
    QLabel* headlineLabel() const { return m_headline; }
    QLabel* detailLabel() const { return m_detail; }
    // Shows another answer in the same labels.
    void setAnswer(const InsightAnswer& answer);
    const InsightAnswer& answer() const { return m_answer; }

private:
    QLabel* m_question;
    QLabel* m_headline;
    QLabel* m_detail;
    InsightAnswer m_answer;
};

// The cards of a page's insight row: one per answer, in the answers' order, each card free to
// widen. The caller places them in a row or a
// column and decides whether the details wrap.
std::vector<InsightCard*> insightCardList(const std::vector<InsightAnswer>& answers, QWidget* parent);
// Shows new answers in the cards of such a list. An answer is identified by its question, so the
// cards are kept only while they answer the same questions in the same order: then each takes its
// question's new answer (true); otherwise nothing changes and the caller builds the list anew.
bool showAnswersInCards(const std::vector<InsightCard*>& cards, const std::vector<InsightAnswer>& answers);

// An info button whose popover, below it, shows the explanation; its tooltip is the same text.
class InsightInfoButton : public QToolButton {
    Q_OBJECT
public:
    explicit InsightInfoButton(const QString& text, QWidget* parent = nullptr);
    bool isShown() const;
    QLabel* popoverText() const { return m_popoverText; }
    // Another explanation in the popover (left open if it is) and the tooltip.
    void setExplanation(const QString& text);

private:
    void toggle();

    QFrame* m_popover;
    QLabel* m_popoverText;
};

// A titled card of answers or charts: title, optional info button, spacer, optional subtitle and
// an accessory in the header; the content below.
class InsightSection : public RoundedPanel {
    Q_OBJECT
public:
    InsightSection(const QString& title, std::optional<QString> subtitle, std::optional<QString> info, QWidget* content,
        QWidget* accessory = nullptr, QWidget* parent = nullptr);
    InsightInfoButton* infoButton() const { return m_info; }
    QLabel* subtitleLabel() const { return m_subtitle; }

private:
    InsightInfoButton* m_info = nullptr;
    QLabel* m_subtitle = nullptr;
};

} // namespace tallyvane
