#pragma once

#include <QWidget>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class QVBoxLayout;

namespace tallyvane {

// Gathers everything a section shows into one string: two redraws with equal signatures show the
// same section. Texts carry their length, so neighbouring texts cannot run into each other.
class SectionSignature {
public:
    template <typename Value>
    requires std::is_arithmetic_v<Value> SectionSignature& add(Value value)
    {
        char bytes[sizeof(Value)];
        std::memcpy(bytes, &value, sizeof(Value));
        m_text.append(bytes, sizeof(Value));
        return *this;
    }
    SectionSignature& add(std::string_view text)
    {
        add(text.size());
        m_text.append(text);
        return *this;
    }
    std::string take() { return std::move(m_text); }

private:
    std::string m_text;
};

// A page's column of sections kept across the page's redraws. A section placed again under the
// same key and signature keeps its widget, so its texts stay laid out and its panels drawn; a
// changed signature builds the section anew in its place. A section whose figures change in place
// (a chart's content) gives its shape as the signature and a refresh that updates the widget.
class SectionColumn : public QWidget {
    Q_OBJECT
public:
    using Build = std::function<QWidget*()>;
    using Refresh = std::function<void(QWidget&)>;

    // One section of a redraw: without a signature it is built every time.
    struct Section {
        std::optional<std::string> signature;
        Build build;
        Refresh refresh = {};
    };

    // `stretch`: a stretch below the last section keeps the sections at the top of a taller column.
    SectionColumn(int spacing, bool stretch, QWidget* parent = nullptr);

    // A redraw places its sections in order, then finishes, which drops the sections not placed.
    void place(const std::string& key, const Section& section);
    void finish();

    // The sections built (not kept) by the last finished redraw, for tests and benchmarks.
    int built() const { return m_lastBuilt; }

private:
    struct Slot {
        std::string key;
        std::optional<std::string> signature;
        QWidget* widget;
    };
    void drop(std::size_t index);

    QVBoxLayout* m_layout;
    std::vector<Slot> m_slots;
    std::size_t m_placed = 0;
    int m_built = 0;
    int m_lastBuilt = 0;
};

} // namespace tallyvane
