#include "Tallyvane/App/PreviewExport.h"

#include <cmath>

#include <QApplication>
#include <QBuffer>
#include <QLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Text.h"
#include "Tallyvane/Kit/ReadableLinks.h"
#include "Tallyvane/Model/RunMode.h"

namespace tallyvane {

namespace PreviewImages {

std::optional<std::chrono::milliseconds> exportDelay(std::span<const std::string> arguments)
{
    const auto flag = std::find(arguments.begin(), arguments.end(), Flags::exportImagesAfter);
    if (flag == arguments.end() || std::next(flag) == arguments.end())
        return std::nullopt;
    const auto seconds = Text::decimal(*std::next(flag));
    // A day at most: QTimer counts in int milliseconds.
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || *seconds > 86'400)
        return std::nullopt;
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(*seconds * 1'000)));
}

int pictureHeight(int fittingHeight)
{
    return fittingHeight > 50 && fittingHeight < 4'000 ? fittingHeight : 1'500;
}

QPalette darkPalette()
{
    QPalette palette;
    const QColor window(30, 30, 32);
    const QColor base(40, 40, 43);
    const QColor text(235, 235, 240);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(52, 52, 56));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 155));
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Light, QColor(70, 70, 75));
    palette.setColor(QPalette::Midlight, QColor(60, 60, 64));
    palette.setColor(QPalette::Mid, QColor(45, 45, 48));
    palette.setColor(QPalette::Dark, QColor(20, 20, 22));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 125));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 125));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 125));
    return withReadableLinks(palette);
}

std::shared_ptr<const QPalette> holdDarkPalette()
{
    static std::weak_ptr<const QPalette> held;
    if (auto holder = held.lock())
        return holder;
    std::shared_ptr<const QPalette> holder(new QPalette(QApplication::palette()), [](const QPalette* former) {
        QApplication::setPalette(*former);
        delete former;
    });
    QApplication::setPalette(darkPalette());
    held = holder;
    return holder;
}

bool writePng(const QImage& image, const std::filesystem::path& file)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return false;
    try {
        AppFiles::writeBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), file);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace PreviewImages

PreviewExport::PreviewExport(std::filesystem::path folder, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    // Before any view is made: views take some colours when they are built.
    , m_dark(PreviewImages::holdDarkPalette())
{
}

PreviewExport::~PreviewExport()
{
    // The views go while the dark palette they were drawn in still holds.
    m_entries.clear();
    m_dark.reset();
}

void PreviewExport::add(std::string name, QWidget* view, int width, int inset)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    // Laid out and shown to the view (show events, timers), never mapped on a screen.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->addWidget(view);
    window->setFixedWidth(width);
    window->resize(width, 900);
    window->show();
    m_entries.push_back({ std::move(name), std::move(window), view, width });
}

void PreviewExport::start()
{
    // A timer of its own, not a queued call: posted calls all run within one pass over the queue,
    // a zero timer fires once per turn, after the input and paint events that came meanwhile.
    m_step.setSingleShot(true);
    connect(&m_step, &QTimer::timeout, this, &PreviewExport::writeStep);
    m_step.start(kSettle);
}

void PreviewExport::writeStep()
{
    if (writeNext())
        m_step.start(0);
    else
        deleteLater();
}

namespace {

// A page scrolls inside the window; the picture shows the whole of it, so the scroll area is made
// as tall as its content at the width it has.
void unrollScrollArea(QWidget& view)
{
    auto* scroll = qobject_cast<QScrollArea*>(&view);
    if (!scroll || !scroll->widget())
        return;
    QWidget& content = *scroll->widget();
    const int frame = 2 * scroll->frameWidth();
    const int width = scroll->width() - frame;
    const int height = content.hasHeightForWidth() ? content.heightForWidth(width) : content.sizeHint().height();
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(std::max(height, content.minimumSizeHint().height()) + frame);
}

} // namespace

void PreviewExport::writeAll()
{
    while (writeNext()) { }
}

bool PreviewExport::writeNext()
{
    if (m_next >= m_entries.size())
        return false;
    writePreviewImage(m_entries[m_next++]);
    return true;
}

void PreviewExport::writePreviewImage(Entry& entry)
{
    // A view that changed since the last turn (a dropdown rebuilds its blocks at each reading) has
    // its layout's request still queued, and its window's layout would measure the height it had
    // before: the picture would be as tall as that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QLayout* layout = entry.window->layout();
    layout->activate();
    unrollScrollArea(*entry.view);
    layout->activate();
    const int fitting
        = layout->hasHeightForWidth() ? layout->totalHeightForWidth(entry.width) : layout->totalSizeHint().height();
    const int height = PreviewImages::pictureHeight(fitting);
    entry.window->setFixedSize(entry.width, height);
    layout->activate();
    QImage image(QSize(entry.width, height) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(entry.window->palette().color(QPalette::Window));
    entry.window->render(&image);
    PreviewImages::writePng(image, m_folder / (entry.name + ".png"));
    entry.window->hide();
}

} // namespace tallyvane
