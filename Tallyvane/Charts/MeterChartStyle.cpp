/*
 * Holds the colour tables of the charts and turns a colour's name, a series key or a provider kind
 * into a concrete colour. Palette entries carry a light and a dark variant and are resolved
 * against an appearance, which is read from the application palette unless the caller gives one.
 * Text colours take a further path: a deep variant on light looks, then a contrast adjustment
 * against the window and the panels over it. Key lookups return references or pointers to shared
 * entries, so the choice between light and dark is left until the entry is resolved.
 */
#include "Tallyvane/Charts/MeterChartStyle.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>

#include "Tallyvane/Charts/ColourContrast.h"

namespace tallyvane {

namespace {

QColor fromRGB24(std::uint32_t rgb)
{
    // The bytes run red, green, blue from the top: 0x2D7F41 gives 45, 127, 65.
    return QColor::fromRgb(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

QColor fromFractions(double red, double green, double blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue));
}

struct SystemColorPair {
    QColor light;
    QColor dark;
};

SystemColorPair systemPair(SystemColor color)
{
    switch (color) {
    case SystemColor::blue:
        return { QColor(0, 122, 255), QColor(10, 132, 255) };
    case SystemColor::teal:
        return { QColor(48, 176, 199), QColor(64, 200, 224) };
    case SystemColor::green:
        return { QColor(52, 199, 89), QColor(48, 209, 88) };
    case SystemColor::orange:
        return { QColor(255, 149, 0), QColor(255, 159, 10) };
    case SystemColor::purple:
        return { QColor(175, 82, 222), QColor(191, 90, 242) };
    case SystemColor::red:
        return { QColor(255, 59, 48), QColor(255, 69, 58) };
    case SystemColor::yellow:
        return { QColor(255, 204, 0), QColor(255, 214, 10) };
    case SystemColor::cyan:
        return { QColor(50, 173, 230), QColor(100, 210, 255) };
    case SystemColor::gray:
        return { QColor(142, 142, 147), QColor(152, 152, 157) };
    // The one pair with an alpha below 255; textColor relies on that to return it without a
    // contrast adjustment.
    case SystemColor::secondaryLabel:
        return { QColor(0, 0, 0, 128), QColor(255, 255, 255, 140) };
    }
    // Reached only for a value that is not one of the enumerators, since the switch handles each
    // of them.
    return { QColor(Qt::black), QColor(Qt::white) };
}

} // namespace

QColor systemColor(SystemColor color, Appearance appearance)
{
    const auto pair = systemPair(color);
    return appearance == Appearance::dark ? pair.dark : pair.light;
}

Appearance currentAppearance()
{
    // Without an application object there is no palette to judge by, so the light look is assumed.
    if (!qGuiApp)
        return Appearance::light;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Lightness runs from 0 to 255, so the split is at the middle; ColourContrast picks its ink at
    // the same threshold, and the two should stay in step.
    return window.lightness() < 128 ? Appearance::dark : Appearance::light;
}

QColor systemColor(SystemColor color)
{
    return systemColor(color, currentAppearance());
}

QColor textColor(SystemColor color, Appearance appearance, const QColor& window)
{
    // The chart palette's deep variants, drawn to stand out on light grounds.
    using Deep = const NamedColor& (*)();
    // The table holds functions rather than colours, so it can be constexpr and an entry is
    // created only when its row matches. Cyan, gray and secondaryLabel have no row and keep their
    // standard colour on a light look too.
    static constexpr std::array<std::pair<SystemColor, Deep>, 7> kDeep { {
        { SystemColor::blue, MeterChartStyle::blue },
        { SystemColor::teal, MeterChartStyle::teal },
        { SystemColor::green, MeterChartStyle::green },
        { SystemColor::orange, MeterChartStyle::orange },
        { SystemColor::purple, MeterChartStyle::purple },
        { SystemColor::red, MeterChartStyle::red },
        { SystemColor::yellow, MeterChartStyle::yellow },
    } };
    const NamedColor* deep = nullptr;
    for (const auto& [named, variant] : kDeep)
        if (named == color)
            deep = &variant();
    // Orange on a light look starts from the deep 0x9C580A instead of 255, 149, 0; on a dark look
    // it starts from the system pair's dark colour.
    const QColor standard
        = appearance == Appearance::light && deep ? deep->resolve(Appearance::light) : systemColor(color, appearance);
    // A translucent colour is a faded tone, not a named colour's text.
    if (standard.alpha() < 255)
        return standard;
    // Text also stands on the faint panels the pages lay over the window.
    return readableOn(standard, { window, panelOver(window) });
}

QColor textColor(SystemColor color)
{
    const QColor window = qGuiApp ? QGuiApplication::palette().color(QPalette::Window) : QColor(Qt::white);
    return textColor(color, currentAppearance(), window);
}

// Leaves m_darkSystem empty, which is how resolve() knows to use the fixed dark colour.
NamedColor::NamedColor(std::string_view key, std::uint32_t lightRGB, QColor dark)
    : m_name("Skyloam.chart." + std::string(key))
    , m_light(fromRGB24(lightRGB))
    , m_darkFixed(dark)
{
}

// Leaves m_darkFixed an invalid colour, so resolve() must test m_darkSystem before it reads the
// fixed one.
NamedColor::NamedColor(std::string_view key, std::uint32_t lightRGB, SystemColor dark)
    : m_name("Skyloam.chart." + std::string(key))
    , m_light(fromRGB24(lightRGB))
    , m_darkSystem(dark)
{
}

QColor NamedColor::resolve(Appearance appearance) const
{
    if (appearance != Appearance::dark)
        return m_light;
    return m_darkSystem ? systemColor(*m_darkSystem, Appearance::dark) : m_darkFixed;
}

namespace MeterChartStyle {

// Created once on first use and shared for the rest of the run.
const NamedColor& codex()
{
    static const NamedColor color("codex", 0x2D7F41, fromFractions(0.35, 0.66, 0.43));
    return color;
}
const NamedColor& claude()
{
    static const NamedColor color("claude", 0x9C580A, fromFractions(0.78, 0.48, 0.28));
    return color;
}
const NamedColor& claudeAccount()
{
    static const NamedColor color("claudeAccount", 0x9B2F6A, fromFractions(0.85, 0.5, 0.68));
    return color;
}
const NamedColor& blue()
{
    static const NamedColor color("blue", 0x006AC3, SystemColor::blue);
    return color;
}
const NamedColor& teal()
{
    static const NamedColor color("teal", 0x007F87, SystemColor::teal);
    return color;
}
const NamedColor& green()
{
    static const NamedColor color("green", 0x287A3E, SystemColor::green);
    return color;
}
const NamedColor& orange()
{
    // The light value equals that of claude(), so the two colours differ only in the dark look.
    static const NamedColor color("orange", 0x9C580A, SystemColor::orange);
    return color;
}
const NamedColor& purple()
{
    static const NamedColor color("purple", 0x8447C7, SystemColor::purple);
    return color;
}
const NamedColor& red()
{
    static const NamedColor color("red", 0xC22C35, SystemColor::red);
    return color;
}
const NamedColor& yellow()
{
    static const NamedColor color("yellow", 0x946800, SystemColor::yellow);
    return color;
}

const NamedColor* byKey(std::string_view key)
{
    using Entry = const NamedColor& (*)();
    // A new palette colour needs a row here as well, or its key is not found. Keys match exactly,
    // including case.
    static constexpr std::array<std::pair<std::string_view, Entry>, 10> entries { {
        { "codex", codex },
        { "claude", claude },
        { "claudeAccount", claudeAccount },
        { "blue", blue },
        { "teal", teal },
        { "green", green },
        { "orange", orange },
        { "purple", purple },
        { "red", red },
        { "yellow", yellow },
    } };
    for (const auto& [entryKey, entry] : entries)
        if (entryKey == key)
            return &entry();
    return nullptr;
}

const NamedColor& seriesColor(std::string_view seriesKey)
{
    // Whole keys are compared, not prefixes: "memory.wired" is purple, while "memory" alone falls
    // through to blue.
    if (seriesKey == "memory.wired" || seriesKey == "cpu.system" || seriesKey == "wifi.noise")
        return purple();
    if (seriesKey == "memory.compressed" || seriesKey == "storage.important" || seriesKey == "wifi.rate")
        return teal();
    if (seriesKey == "memory.swap")
        return orange();
    if (seriesKey == "battery.charge")
        return green();
    return blue();
}

const NamedColor& providerColor(std::string_view modelKind)
{
    // The dot is part of the prefix, so "claude.work" takes the account colour while plain
    // "claude" passes on to its own test below.
    if (modelKind.starts_with("claude."))
        return claudeAccount();
    if (modelKind == "codex")
        return codex();
    if (modelKind == "claude")
        return claude();
    return blue();
}

} // namespace MeterChartStyle

} // namespace tallyvane
