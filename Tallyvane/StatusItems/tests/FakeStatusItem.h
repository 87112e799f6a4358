#pragma once

#include <QLabel>
#include <QPainter>

#include <string>
#include <utility>
#include <vector>

#include "Tallyvane/StatusItems/StatusItem.h"

namespace tallyvane {

// The smallest item a meter can be: a square in the foreground colour and a label. Shows the
// other meters how an item plugs into the frame, and lets the tests see what the frame does.
class FakeStatusItem : public StatusItem {
public:
    explicit FakeStatusItem(std::string id, std::string text = "42")
        : m_id(std::move(id))
        , m_text(std::move(text))
    {
    }

    std::string id() const override { return m_id; }
    std::string title() const override { return "Fake " + m_id; }
    bool visible() const override { return shown; }
    bool hasContextMenu() const override { return withMenu; }
    std::string renderKey(const StatusItemContext&) const override { return m_text; }
    StatusItemFace render(const StatusItemContext& context) const override
    {
        lastSlot = context.slot;
        drawnAt.emplace_back(context.slot, context.pixelRatio);
        const QSizeF size = fillsSlot ? context.slot : QSizeF(faceWidth, 22);
        QImage image((size * context.pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(context.pixelRatio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.fillRect(QRectF(2, 4, 14, 14), context.foreground);
        return { image, QString::fromStdString(m_id + "\n" + m_text) };
    }
    QWidget* makeDropdown(const StatusDropdownHooks& hooks) override
    {
        lastHooks = hooks;
        ++dropdownsMade;
        auto* label = new QLabel(QString::fromStdString(m_text));
        label->setMinimumHeight(contentHeight);
        return label;
    }
    void refresh() override { ++refreshes; }
    bool canRefresh() const override { return refreshable; }

    void setText(std::string text) { m_text = std::move(text); }

    bool shown = true;
    bool withMenu = true;
    int contentHeight = 200;
    int faceWidth = 30;
    bool fillsSlot = false; // draws the whole slot instead of faceWidth × 22
    int refreshes = 0;
    bool refreshable = true;
    int dropdownsMade = 0;
    StatusDropdownHooks lastHooks;
    mutable QSizeF lastSlot; // of the last drawing
    mutable std::vector<std::pair<QSizeF, qreal>> drawnAt; // slot and pixel ratio of each drawing

private:
    std::string m_id;
    std::string m_text;
};

} // namespace tallyvane
