#pragma once

#include <QColor>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallyvane {

enum class Appearance { light, dark };

// The desktop's named colours that the palette and the views refer to, in both appearances.
enum class SystemColor { blue, teal, green, orange, purple, red, yellow, cyan, gray, secondaryLabel };
QColor systemColor(SystemColor color, Appearance appearance);

// Light or dark, judged from the application palette's window colour (Qt 6.4 has no colour-scheme
// API); asked again at every paint, so a palette change re-resolves every colour.
Appearance currentAppearance();
QColor systemColor(SystemColor color);

// Text in a named colour. The standard colours are for marks, bars and fills: as text on a light
// window the orange, red and green read at under 3:1, so text on a light look takes the chart
// palette's deep variant. Either look's colour is then moved towards the window's opposite where it
// would still read at under 4.5:1 on `window` or on the faint panels laid over it (the dark red on a
// lighter desktop grey).
QColor textColor(SystemColor color, Appearance appearance, const QColor& window);
// In the current appearance, on the application palette's window.
QColor textColor(SystemColor color);

// One named palette colour "Skyloam.chart.<key>": a fixed light variant and a dark variant that is
// either a fixed colour or a system colour.
class NamedColor {
public:
    NamedColor(std::string_view key, std::uint32_t lightRGB, QColor dark);
    NamedColor(std::string_view key, std::uint32_t lightRGB, SystemColor dark);

    const std::string& name() const { return m_name; }
    QColor resolve(Appearance appearance) const;
    QColor resolve() const { return resolve(currentAppearance()); }
    operator QColor() const { return resolve(); }

private:
    std::string m_name;
    QColor m_light;
    QColor m_darkFixed;
    std::optional<SystemColor> m_darkSystem;
};

// The chart palette shared by charts, the dropdown kit, the insight blocks and the pages.
namespace MeterChartStyle {
const NamedColor& codex();
const NamedColor& claude();
const NamedColor& claudeAccount();
const NamedColor& blue();
const NamedColor& teal();
const NamedColor& green();
const NamedColor& orange();
const NamedColor& purple();
const NamedColor& red();
const NamedColor& yellow();

// A palette entry by its key ("blue", "claudeAccount", ...); no value for an unknown key.
const NamedColor* byKey(std::string_view key);
// The colour of a system series by its exact key; blue for any key without its own colour.
const NamedColor& seriesColor(std::string_view seriesKey);
// The chart colour of an AI provider identity ("codex", "claude", "claude.<account>", ...).
const NamedColor& providerColor(std::string_view modelKind);
} // namespace MeterChartStyle

} // namespace tallyvane
