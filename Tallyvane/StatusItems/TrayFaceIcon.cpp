#include "Tallyvane/StatusItems/TrayFaceIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <utility>

namespace tallyvane {

namespace {

class FaceEngine final : public QIconEngine {
public:
    explicit FaceEngine(QPixmap face)
        : m_face(std::move(face))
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
        QPixmap result
            = fitted == m_face.size() ? m_face : m_face.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (mode == QIcon::Normal || result.isNull())
            return result;
        // The style's look of a disabled or selected icon, as for an icon made of pictures.
        QStyleOption option;
        option.palette = QGuiApplication::palette();
        auto* style = QApplication::style();
        return style ? style->generatedIconPixmap(mode, result, &option) : result;
    }

    // The face at its own size, or shrunk to fit within the size asked for.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        QSize actual = m_face.size();
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        if (mode != QIcon::Normal || state != QIcon::Off || m_face.isNull())
            return {};
        return { m_face.size() };
    }

    bool isNull() override { return m_face.isNull(); }
    QString key() const override { return QStringLiteral("TallyvaneTrayFace"); }
    QIconEngine* clone() const override { return new FaceEngine(m_face); }

private:
    QPixmap m_face;
};

} // namespace

QIcon trayFaceIcon(const QImage& face)
{
    if (face.isNull())
        return {};
    return QIcon(new FaceEngine(QPixmap::fromImage(face)));
}

} // namespace tallyvane
