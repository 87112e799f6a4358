#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPalette>
#include <QTimer>

class QWidget;

namespace tallyvane {

// The developer's preview pictures: every dropdown, page and status item drawn to PNG files in
// one folder, under the dark appearance at twice the point size.
namespace PreviewImages {

// The delay that follows the first "--export-images-after", when the next argument is, as a whole,
// a finite number of seconds not below zero.
std::optional<std::chrono::milliseconds> exportDelay(std::span<const std::string> arguments);
// A picture's height in points from the view's fitting height: that height when it lies between
// 50 and 4000 points (both excluded), else 1500.
int pictureHeight(int fittingHeight);
// The application palette of the dark appearance.
QPalette darkPalette();
// Sets the dark palette for as long as any holder lives; the last one to go sets the palette of
// before the first back, so exports that overlap never leave it light or dark for the other.
std::shared_ptr<const QPalette> holdDarkPalette();
// Writes the image as PNG through the atomic writer; false when it could not be encoded or written.
bool writePng(const QImage& image, const std::filesystem::path& file);

} // namespace PreviewImages

// One export: switches the application to the dark appearance, lays each view out in an unseen
// window at its width and, 1.5 s later (time for the views to settle), draws and writes one picture
// per turn of the event loop, so the program keeps answering while a long export runs; after the
// last it lets the dark appearance go and deletes itself. A picture that cannot be made is
// skipped. Exports may overlap: a later one writes the same files again. Main thread only.
class PreviewExport : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSettle { 1'500 };

    explicit PreviewExport(std::filesystem::path folder, QObject* parent = nullptr);
    ~PreviewExport() override;

    // Takes the view; written as "<name>.png", `width` points wide, `inset` points inside its edges.
    // A view that scrolls (a page) is drawn whole, at the height of its content.
    void add(std::string name, QWidget* view, int width, int inset = 0);
    // Schedules the pictures.
    void start();
    // Draws and writes the next picture now; false when none was left.
    bool writeNext();
    // Draws and writes every picture not yet written, now.
    void writeAll();

private:
    void writeStep();

    struct Entry {
        std::string name;
        std::unique_ptr<QWidget> window;
        QWidget* view = nullptr; // owned by the window
        int width = 0;
    };
    // Fits the entry's window to its view's height, draws it at twice its size, writes the PNG
    // (a failed write is skipped) and hides the window.
    void writePreviewImage(Entry& entry);

    std::filesystem::path m_folder;
    std::shared_ptr<const QPalette> m_dark;
    std::vector<Entry> m_entries;
    std::size_t m_next = 0;
    QTimer m_step;
};

} // namespace tallyvane
