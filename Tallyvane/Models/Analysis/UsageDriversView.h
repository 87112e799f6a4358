#pragma once

#include <QWidget>

#include <functional>

#include "Tallyvane/Models/Analysis/UsageDriversContent.h"

namespace tallyvane {

// "What contributed to usage?" laid out from its content: the Codex totals with their bars (full
// form), the Claude product shares, or the fallback note; "Explore activity" calls `openActivity`.
class UsageDriversView : public QWidget {
    Q_OBJECT
public:
    UsageDriversView(const UsageDriversContent& content, const ModelKind& kind, bool compact,
        std::function<void()> openActivity, QWidget* parent = nullptr);

    // Lays the view out again from newer content (the minute ages the reported days and notes) or
    // another provider's; the same content of the same provider leaves it as it is.
    void setContent(UsageDriversContent content, const ModelKind& kind);

private:
    void lay(const UsageDriversContent& content);

    UsageDriversContent m_content;
    ModelKind m_kind;
    bool m_compact;
    std::function<void()> m_openActivity;
};

} // namespace tallyvane
