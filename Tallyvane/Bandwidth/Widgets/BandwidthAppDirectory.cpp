/*
 * Answers which icon belongs beside an application name. icon() serves repeated questions from
 * m_icons and sends new ones to lookUp(), which tries the desktop roles, then the catalogue
 * through find(), then the icon theme. The first find() reads the catalogue and builds m_byName,
 * whose values are positions in m_applications. The caches are mutable and unlocked, so the const
 * methods still write.
 */
#include "Tallyvane/Bandwidth/Widgets/BandwidthAppDirectory.h"

#include <QString>

#include <filesystem>

#include "MeterCore/ProcessAttribution.h"

namespace tallyvane {

namespace {

// Case folding goes through QString because it must cover letters beyond ASCII. Keys and searched
// names both pass through here, or they would not meet.
std::string folded(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toCaseFolded().toStdString();
}

QIcon entryIcon(const std::optional<std::string>& icon)
{
    if (!icon || icon->empty())
        return {};
    // An entry may name a file instead of a theme icon.
    if (std::filesystem::path(*icon).is_absolute())
        return QIcon(QString::fromStdString(*icon));
    return QIcon::fromTheme(QString::fromStdString(*icon));
}

} // namespace

BandwidthAppDirectory::BandwidthAppDirectory(Catalogue catalogue)
    : m_catalogue(std::move(catalogue))
{
}

const DesktopApplication* BandwidthAppDirectory::find(std::string_view name) const
{
    if (!m_applications) {
        m_applications = m_catalogue ? m_catalogue() : std::vector<DesktopApplication>();
        const auto& list = *m_applications;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto& entry = list[i];
            // try_emplace keeps the first owner of a key, so when two entries share a name the
            // earlier one in the catalogue wins.
            for (const auto* key : { &entry.id, &entry.name })
                if (!key->empty())
                    m_byName.try_emplace(folded(*key), i);
            if (entry.startupWMClass && !entry.startupWMClass->empty())
                m_byName.try_emplace(folded(*entry.startupWMClass), i);
            if (entry.exec) {
                // "/usr/bin/foo --new" is cut at the first space to "/usr/bin/foo" and indexed as
                // "foo". Without a space the whole text is the path.
                const auto program = std::filesystem::path(entry.exec->substr(0, entry.exec->find(' '))).filename();
                if (!program.empty())
                    m_byName.try_emplace(folded(program.string()), i);
            }
        }
    }
    const auto found = m_byName.find(folded(name));
    return found == m_byName.end() ? nullptr : &(*m_applications)[found->second];
}

QIcon BandwidthAppDirectory::icon(const std::string& owner) const
{
    if (const auto found = m_icons.find(owner); found != m_icons.end())
        return found->second;
    auto answer = lookUp(owner);
    // A null icon is kept too, so an unknown owner is searched for once.
    m_icons.emplace(owner, answer);
    return answer;
}

QIcon BandwidthAppDirectory::lookUp(const std::string& owner) const
{
    if (owner == BandwidthMenu::fileManagerOwner)
        return QIcon::fromTheme(QStringLiteral("system-file-manager"));
    if (owner == BandwidthMenu::webBrowserOwner)
        return QIcon::fromTheme(QStringLiteral("web-browser"));
    if (owner == ProcessAttribution::commandLineGroup)
        return QIcon::fromTheme(QStringLiteral("utilities-terminal"));
    if (owner.empty())
        return {};
    if (const auto* entry = find(owner))
        if (auto icon = entryIcon(entry->icon); !icon.isNull())
            return icon;
    return QIcon::fromTheme(QString::fromStdString(owner));
}

} // namespace tallyvane
