#include "Tallyvane/StatusItems/TrayFaceIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace tallyvane {

namespace {

constexpr std::array<int, 5> kPanelSizes { 16, 22, 24, 32, 48 };
constexpr int kLargestSent = 64;
constexpr qreal kUsualSlot = 22;

class FaceEngine final : public QIconEngine {
public:
    explicit FaceEngine(std::vector<QPixmap> faces)
        : m_faces(std::move(faces))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const auto* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        const QSize fitted = actualSize(size, mode, state);
        const QPixmap& face = best(size);
        QPixmap result
            = fitted == face.size() ? face : face.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (mode == QIcon::Normal || result.isNull())
            return result;
        // The style's look of a disabled or selected icon, as for an icon made of pictures.
        QStyleOption option;
        option.palette = QGuiApplication::palette();
        auto* style = QApplication::style();
        return style ? style->generatedIconPixmap(mode, result, &option) : result;
    }

    // The best face at its own size, or shrunk to fit within the size asked for.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        QSize actual = best(size).size();
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        if (mode != QIcon::Normal || state != QIcon::Off)
            return sizes;
        for (const auto& face : m_faces)
            sizes.append(face.size());
        return sizes;
    }

    bool isNull() override { return m_faces.empty(); }
    QString key() const override { return QStringLiteral("TallyvaneTrayFace"); }
    QIconEngine* clone() const override { return new FaceEngine(m_faces); }

private:
    // As an icon of several pictures chooses: by area, the smallest face as large as the size
    // asked for, else the largest.
    const QPixmap& best(const QSize& size) const
    {
        const auto area = [](const QSize& s) { return qint64(s.width()) * s.height(); };
        const QPixmap* chosen = &m_faces.front();
        for (const auto& face : m_faces) {
            const qint64 a = area(chosen->size());
            const qint64 b = area(face.size());
            if (std::min(a, b) >= area(size) ? b < a : b > a)
                chosen = &face;
        }
        return *chosen;
    }

    std::vector<QPixmap> m_faces;
};

} // namespace

QIcon trayFaceIcon(std::vector<QImage> faces)
{
    std::vector<QPixmap> pixmaps;
    for (auto& face : faces)
        if (!face.isNull())
            pixmaps.push_back(QPixmap::fromImage(std::move(face)));
    if (pixmaps.empty())
        return {};
    return QIcon(new FaceEngine(std::move(pixmaps)));
}

std::vector<StatusItemContext> trayFaceContexts(const StatusItemContext& panel, qreal hostSide)
{
    const int largest = hostSide > 0 ? int(std::lround(hostSide * panel.pixelRatio)) : kLargestSent;
    std::vector<int> pixels;
    const auto add = [&](int size) {
        if (size <= largest && std::find(pixels.begin(), pixels.end(), size) == pixels.end())
            pixels.push_back(size);
    };
    for (const qreal ratio : { 1.0, panel.pixelRatio })
        for (const int side : kPanelSizes)
            add(int(std::lround(side * ratio)));
    if (hostSide > 0)
        add(largest);
    std::vector<StatusItemContext> contexts;
    for (const int size : pixels) {
        // Panels scale the picture they pick to their icon size, larger ones down as readily as
        // smaller ones up: from the usual slot on, each size is the same face at a finer
        // resolution, so what it shows reads at whichever size it ends up.
        StatusItemContext context = panel;
        const qreal side = std::min<qreal>(size, kUsualSlot);
        context.slot = QSizeF(side, side);
        context.pixelRatio = size / side;
        contexts.push_back(context);
    }
    return contexts;
}

QSizeF placedFaceSlot(const QSize& place)
{
    const int side = std::min(place.width(), place.height());
    return { qreal(side), qreal(side) };
}

} // namespace tallyvane
